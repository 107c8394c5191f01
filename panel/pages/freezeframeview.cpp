#include "panel/pages/freezeframeview.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <exception>

#include "common/config_keys.h"
#include "panel/pages/config_reading.h"
#include "panel/pages/configs_location.h"
#include "panel/pages/infopage.h"
#include "panel/pages/pdfviewer.h"
#include "panel/pages/sensor_entry.h"

namespace {

constexpr int VIEW_WIDTH = 280;

struct SensorName {
  QString name;
  QString unit;
};

// Display names and units by short key, read at every use; empty when the
// file cannot be read (the short keys are shown then).
QHash<QString, SensorName> sensor_names() {
  QHash<QString, SensorName> names;
  try {
    const auto config = read_json_file(config_json_path());
    const auto live = config.find(config_keys::LIVE_PAGE);
    if (live == config.end() || !live->is_object()) return names;
    const auto sensors = live->find(config_keys::SENSORS);
    if (sensors == live->end() || !sensors->is_array()) return names;
    for (const auto& entry : *sensors) {
      const QString key = entry_text(entry, config_keys::NAME);
      if (!key.isEmpty() && !names.contains(key))
        names.insert(key, {entry_text(entry, config_keys::FNAME, key), entry_text(entry, config_keys::UNIT)});
    }
  } catch (const std::exception&) {
  }
  return names;
}

QLabel* plain_label(const QString& text, QWidget* parent, const char* style) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setStyleSheet(QLatin1String(style));
  return label;
}

}  // namespace

FreezeFrameView::FreezeFrameView(const FreezeFrame& frame, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("freeze_frame_view"));
  setFixedWidth(VIEW_WIDTH);
  setStyleSheet(QStringLiteral(
      "QFrame#freeze_frame_view { background: #f2fbfb; border: 2px solid #33b3b3; border-radius: 10px; }"
      " QLabel { background: transparent; border: none; }"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(plain_label(QStringLiteral("Freeze frame of ") + frame.code, this,
                                "color: #006666; font-size: 17px; font-weight: bold;"));
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* rows = new QWidget;
  auto* grid = new QGridLayout(rows);
  grid->setAlignment(Qt::AlignTop);
  const QHash<QString, SensorName> names = sensor_names();
  int row = 0;
  for (const auto& [key, value] : frame.values) {
    const SensorName known = names.value(key, {key, QString()});
    // "--": the ECU did not send the value, which has no unit then.
    const bool sent = value != QLatin1String("--");
    const QString text = known.unit.isEmpty() || !sent ? value : value + QLatin1Char(' ') + known.unit;
    grid->addWidget(plain_label(known.name, rows, "color: #333; font-size: 14px;"), row, 0);
    grid->addWidget(plain_label(text, rows, "color: black; font-size: 14px; font-weight: bold;"), row, 1);
    shown_rows.append({known.name, text});
    ++row;
  }
  if (frame.values.isEmpty())
    grid->addWidget(plain_label(QStringLiteral("No values in the frame"), rows, "color: #555;"), 0, 0);
  scroll->setWidget(rows);
  layout->addWidget(scroll, 1);
}

void show_freeze_frame_beside(InfoPage* overlay, const FreezeFrame& frame) {
  if (overlay == nullptr || overlay->content_layout == nullptr) return;
  QWidget* document = overlay->pdf_viewer ? static_cast<QWidget*>(overlay->pdf_viewer)
                                          : static_cast<QWidget*>(overlay->message_label);
  if (document == nullptr) return;
  const int at = overlay->content_layout->indexOf(document);
  if (at < 0) return;
  overlay->content_layout->removeWidget(document);
  auto* side_by_side = new QHBoxLayout;
  side_by_side->addWidget(document, 1);
  side_by_side->addWidget(new FreezeFrameView(frame, overlay->content_frame));
  overlay->content_layout->insertLayout(at, side_by_side, 1);
}
