#include "panel/pages/dtctile.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

static constexpr int TILE_MIN_WIDTH = 200;
static constexpr int TILE_MIN_HEIGHT = 120;

DtcTile::DtcTile(const QString& kind, const QString& dtc, const QString& description,
                 const QFont& font, QWidget* parent)
    : QFrame(parent), code(dtc) {
  setMinimumSize(TILE_MIN_WIDTH, TILE_MIN_HEIGHT);

  // The code comes from the agent: escaped, so it can only ever be text.
  heading = new QLabel(QStringLiteral("<b style='color:#333;'>%1</b> : "
                                      "<span style='color:blue;'>%2</span>")
                           .arg(kind.toHtmlEscaped(), dtc.toHtmlEscaped()),
                       this);
  heading->setTextFormat(Qt::RichText);
  description_label = new QLabel(description, this);
  description_label->setTextFormat(Qt::PlainText);
  description_label->setWordWrap(true);

  auto* layout = new QVBoxLayout(this);
  for (QLabel* label : {heading, description_label}) {
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
  }
  // Styled by DTC_TILES_STYLE on the widget that holds the tiles.
  description_label->setObjectName(QStringLiteral("dtc_description"));
}

void DtcTile::mouseDoubleClickEvent(QMouseEvent* event) {
  emit double_touched(code);
  event->accept();
}
