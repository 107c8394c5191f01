/*
 * Builds one tile per shown sensor of the config file and writes each live reply into the tiles by
 * sensor name. A build rereads the list, refills param_labels and asks for data; replies then
 * arrive through on_mqtt_response. last_values_ms links that path to a one-second timer, which
 * puts "--" back once replies stop. A notice and the tile area exclude each other, so each path
 * that knows why values are absent goes through show_notice.
 */
#include "panel/pages/dynamiclivepage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>
#include <iostream>
#include <stdexcept>

#include "common/config_keys.h"
#include "common/protocol.h"
#include "panel/base/agent_watch.h"
#include "panel/base/console_log.h"
#include "panel/base/json_variant.h"
#include "panel/base/mqtt_publisher.h"
#include "panel/base/panel_json.h"
#include "panel/pages/config_reading.h"
#include "panel/pages/dynamicdtcpage.h"
#include "panel/pages/live_trends.h"
#include "panel/pages/live_value_text.h"
#include "panel/pages/no_ecu_cause.h"
#include "panel/pages/page_styles.h"
#include "panel/pages/sensor_entry.h"
#include "panel/pages/sensor_support.h"
#include "panel/pages/sensor_tile_grid.h"

namespace {
constexpr int TILE_MIN_WIDTH = 150;
constexpr int TILE_MIN_HEIGHT = 100;
const QString UNKNOWN = QStringLiteral("UNKNOWN");
const QString NO_VALUE = QStringLiteral("--");
const QString NO_RESPONSE_NOTICE = QStringLiteral("No response from ECU");
constexpr int STALE_CHECK_MS = 1000;

// Counts from the first call, which starts the timer, so results matter only as differences
// between two calls.
qint64 steady_ms() {
  static QElapsedTimer started;
  if (!started.isValid()) started.start();
  return started.elapsed();
}
}  // namespace

const QString DynamicLivePage::kNotSupportedText = QStringLiteral("not supported by this vehicle");

// The page is the QObject parent, so this object goes when the page does. The ECU file is looked
// for in the config file's own folder: "/a/config.json" gives "/a/ecu_info.json".
DynamicLivePage::DynamicLivePage(QWidget* live_page, MqttPublisher* client,
                                 const QString& path)
    : QObject(live_page),
      page(live_page),
      mqtt_client(client),
      config_path(path),
      font_label(QString(), 12, QFont::Bold),
      ecu_info_path(QFileInfo(path).dir().filePath(QStringLiteral("ecu_info.json"))),
      clock(steady_ms) {
  sensors = load_config();
  // Taken once here and not touched by later builds; load_live_sensors compares its fresh list
  // with this one to find what has dropped out.
  for (const auto& entry : sensors)
    if (entry_show(entry) == 1)
      chosen_at_start.append({entry_text(entry, config_keys::NAME, UNKNOWN),
                              entry_text(entry, config_keys::FNAME, UNKNOWN)});
  stale_timer.setInterval(STALE_CHECK_MS);
  connect(&stale_timer, &QTimer::timeout, this, &DynamicLivePage::drop_stale_values);
  stale_timer.start();
  trends = new LiveTrends(page, this);
  // Without values a recording would be an empty file.
  trends->recording_refusal = [this] {
    if (!notice_text().isEmpty()) return notice_text();
    if (get_fi() == 1) return no_ecu_notice();
    return QString();
  };
  // Works only if the page already sits in its stack when this object is built; the parent is not
  // looked at again for connecting.
  if (auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget()))
    connect(stack, &QStackedWidget::currentChanged, this, &DynamicLivePage::on_page_changed);
}

// Both labels are children of the page, not of this object, so they need deleting here. If the
// page removed them first, the QPointers are null and delete does nothing.
DynamicLivePage::~DynamicLivePage() {
  delete notice;
  delete left_out;
}

void DynamicLivePage::on_page_changed() {
  auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
  // currentChanged also fires when this page becomes the current one; the comparison keeps that
  // case from ending a recording.
  if (stack && stack->currentWidget() != page) trends->end_recording_on_leave();
}

// Missing keys quietly give an empty array, while a wrong type is thrown, logged and then gives
// the same empty array. Callers can therefore always iterate over the result.
nlohmann::ordered_json DynamicLivePage::load_config() const {
  try {
    const auto config = read_json_file(config_path);
    if (!config.is_object()) throw std::runtime_error("config.json is not an object");
    const auto live = config.find(config_keys::LIVE_PAGE);
    if (live == config.end()) return nlohmann::ordered_json::array();
    if (!live->is_object()) throw std::runtime_error("live_page is not an object");
    const auto list = live->find(config_keys::SENSORS);
    if (list == live->end()) return nlohmann::ordered_json::array();
    if (!list->is_array()) throw std::runtime_error("live_page.sensors is not an array");
    return *list;
  } catch (const std::exception& error) {
    std::cout << "[DynamicLivePage] Failed to load config.json: " << error.what() << std::endl;
    return nlohmann::ordered_json::array();
  }
}

// The pause blocks the calling thread. A build calls this twice, so with the default of 100 ms it
// holds the GUI for about 200 ms.
void DynamicLivePage::request_live_data() {
  if (mqtt_client)
    mqtt_client->publish(protocol::TOPIC_UI_TO_APP,
                         panel_command_text(protocol::TYP_OBD, protocol::CMD_LIVE));
  std::cout << "[DynamicLivePage] Sent live data request" << std::endl;
  if (request_pause_ms > 0) QThread::msleep(static_cast<unsigned long>(request_pause_ms));
}

void DynamicLivePage::load_live_sensors() {
  debug_out() << "Load Live Page Is Called--->\n\n\n\n" << std::flush;
  sensors = load_config();
  // The entries hold plain label pointers, so the old ones are dropped before new tiles are made;
  // make_tile appends the new ones.
  param_labels.clear();
  request_live_data();

  // Must come before the first make_tile, which registers its tile with trends; add_controls
  // follows once all tiles exist.
  trends->begin_build();
  SensorTileGrid grid(page, /*frameless=*/true);
  // Nothing known of the vehicle: every sensor counts as supported.
  const std::optional<QSet<QString>> supported = supported_live_keys(ecu_info_path);
  const auto answered = [&](const QString& name) { return !supported || supported->contains(name); };
  QSet<QString> shown;
  for (const auto& entry : sensors)
    if (entry_show(entry) == 1) {
      const QString name = entry_text(entry, config_keys::NAME, UNKNOWN);
      shown.insert(name);
      grid.add(make_tile(entry, answered(name)));
    }
  QStringList left_out_names;
  // A sensor is named only if it was chosen at start, is no longer shown and is not answered by
  // the ECU. With A and B chosen and both now hidden, an ECU that answers A leaves only B in the
  // line.
  for (const auto& [name, fname] : chosen_at_start)
    if (!shown.contains(name) && !answered(name)) left_out_names << fname;
  show_left_out(left_out_names);
  last_values_ms = -1;
  // A silent service is tested first, because the ECU flag only repeats what the agent reported
  // earlier.
  if (!agent_answering())
    show_notice(service_silence_text());
  else if (get_fi() == 1)
    show_notice(no_ecu_notice());
  else
    show_notice(QString());
  trends->add_controls();

  request_live_data();
}

void DynamicLivePage::show_notice(const QString& text) {
  // Looks at direct children only, so a scroll area nested deeper in the page keeps its
  // visibility.
  if (auto* scroll = page->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly))
    scroll->setVisible(text.isEmpty());
  if (text.isEmpty()) {
    // Deleting the label also nulls the QPointer: notice_text() turns empty and the next notice
    // builds a new label.
    delete notice;
    return;
  }
  if (!notice) {
    notice = new QLabel(page);
    notice->setTextFormat(Qt::PlainText);
    notice->setAlignment(Qt::AlignCenter);
    notice->setWordWrap(true);
    notice->setStyleSheet(QStringLiteral(
        "color: black; font-size: 24px; font-weight: bold; background: transparent;"));
  }
  notice->setText(text);
  // In the page's layout, in the place of the hidden tiles, whatever size
  // the page takes.
  if (QLayout* layout = page->layout()) {
    // The label is reused while a notice stands, so a change of text must not add it to the layout
    // again.
    if (layout->indexOf(notice) < 0) layout->addWidget(notice);
  } else {
    notice->setGeometry(page->rect());
  }
  notice->show();
}

QString DynamicLivePage::notice_text() const { return notice ? notice->text() : QString(); }

void DynamicLivePage::on_agent_status(const QString& word) {
  if (word == QLatin1String(protocol::ST_NOECU)) {
    show_notice(no_ecu_notice());
    // The tiles are hidden now, but without this the old numbers would reappear when the notice is
    // lifted.
    write_no_values();
  } else if (word == QLatin1String(protocol::ST_ECU)) {
    // The agent idles with an ECU while this page wants values (after a
    // restart, a lost link, or an ECU that came back): ask again.
    if (agent_answering()) show_notice(QString());
    request_live_data();
  }
}

void DynamicLivePage::on_service_silent() {
  show_notice(service_silence_text());
  write_no_values();
}

QString DynamicLivePage::left_out_text() const { return left_out ? left_out->text() : QString(); }

void DynamicLivePage::show_left_out(const QStringList& names) {
  if (names.isEmpty()) {
    delete left_out;
    return;
  }
  if (!left_out) {
    left_out = new QLabel(page);
    left_out->setObjectName(QStringLiteral("left_out_sensors"));
    left_out->setTextFormat(Qt::PlainText);
    left_out->setWordWrap(true);
    left_out->setStyleSheet(QStringLiteral("color: black; font-size: 14px; background: transparent;"));
    left_out->setContentsMargins(20, 6, 20, 0);
  }
  left_out->setText(QStringLiteral("Left out, not supported by this vehicle: ") +
                    names.join(QStringLiteral(", ")));
  // insertWidget belongs to box layouts, hence the cast; index 0 puts the line above the tiles.
  if (auto* layout = qobject_cast<QBoxLayout*>(page->layout()))
    if (layout->indexOf(left_out) < 0) layout->insertWidget(0, left_out);
  left_out->show();
}

// Unsupported tiles keep their explanation. Resetting last_values_ms to -1 keeps the timer from
// dropping the same values every second.
void DynamicLivePage::write_no_values() {
  for (const ValueTile& tile : param_labels)
    if (tile.supported) tile.value_label->setText(NO_VALUE + QLatin1Char(' ') + tile.unit);
  last_values_ms = -1;
}

// Exactly kStaleAfterMs still counts as fresh: after a reply at 10000, a check at 15000 keeps the
// values and one at 15001 drops them. As checks come each second, values vanish roughly 5 to 6 s
// after the last reply.
void DynamicLivePage::drop_stale_values() {
  if (last_values_ms < 0 || clock() - last_values_ms <= kStaleAfterMs) return;
  std::cout << "[DynamicLivePage] No live data for " << kStaleAfterMs / 1000
            << " s: values dropped" << std::endl;
  write_no_values();
}

// Returns a frame without a parent, which the caller hands to the grid; the labels belong to the
// frame. Also appends to param_labels, so it has to run after that list is cleared.
QFrame* DynamicLivePage::make_tile(const nlohmann::ordered_json& entry, bool supported) {
  const QString unit = entry_text(entry, config_keys::UNIT);
  auto* tile = new QFrame;
  tile->setFrameShape(QFrame::StyledPanel);
  tile->setMinimumSize(TILE_MIN_WIDTH, TILE_MIN_HEIGHT);
  tile->setObjectName(SENSOR_TILE_NAME);

  auto* name_label = new QLabel(entry_text(entry, config_keys::FNAME, UNKNOWN), tile);
  name_label->setTextFormat(Qt::PlainText);
  name_label->setFont(font_label);
  name_label->setAlignment(Qt::AlignCenter);
  name_label->setWordWrap(true);
  name_label->setStyleSheet(QStringLiteral("color: blue;"));

  auto* value_label =
      new QLabel(supported ? NO_VALUE + QLatin1Char(' ') + unit : kNotSupportedText, tile);
  value_label->setTextFormat(Qt::PlainText);
  value_label->setFont(font_label);
  value_label->setAlignment(Qt::AlignCenter);
  value_label->setStyleSheet(QStringLiteral("color: black; font-size: 18px;"));

  auto* layout = new QVBoxLayout(tile);
  layout->addWidget(name_label);
  layout->addWidget(value_label);

  if (!supported) value_label->setWordWrap(true);
  // The name stored here is the key looked up in each reply, whereas the label shows the entry's
  // FNAME text.
  param_labels.append({entry_text(entry, config_keys::NAME, UNKNOWN), value_label, unit, supported});
  trends->watch_tile(tile, param_labels.last().name, name_label->text(), unit);
  return tile;
}

void DynamicLivePage::on_mqtt_response(const QVariantMap& data) {
  if (integer_member(data, QString::fromLatin1(protocol::KEY_TYP)) != protocol::TYP_OBD ||
      integer_member(data, QString::fromLatin1(protocol::KEY_CMD)) != protocol::CMD_LIVE)
    return;
  // A reply without DATA becomes an empty map and passes the type check, so the tiles show "--".
  // DATA of another type is logged and leaves the page as it was.
  const QVariant body = data.value(QString::fromLatin1(protocol::KEY_DATA), QVariantMap());
  if (body.typeId() != QMetaType::QVariantMap) {
    std::cout << "[DynamicLivePage] Failed to process live data: DATA is not an object"
              << std::endl;
    return;
  }
  live_data = body.toMap();
  const QString status = live_data.value(QString::fromLatin1(protocol::KEY_MSG)).toString();
  if (status == QLatin1String(protocol::ST_COMER)) {
    show_notice(no_ecu_notice());
  } else if (status == QLatin1String(protocol::ST_NORES)) {
    show_notice(NO_RESPONSE_NOTICE);
  } else {
    show_notice(QString());
    // Only replies without one of the two failure words renew the time, so failures do not keep
    // old values fresh.
    last_values_ms = clock();
  }
  // Runs over the tiles rather than the reply, so two tiles of the same name are both filled, and
  // a sensor absent from this reply falls back to "--" instead of keeping its last number.
  for (const ValueTile& tile : param_labels) {
    if (!tile.supported) continue;
    const auto value = live_data.constFind(tile.name);
    const QString text = value == live_data.cend() ? NO_VALUE : live_value_text(*value);
    tile.value_label->setText(text + QLatin1Char(' ') + tile.unit);
  }
  trends->on_values(live_data);
  debug_out() << "[DynamicLivePage] Live data updated from broker" << std::endl;
}
