#include "panel/pages/dtctile.h"

#include <QEvent>
#include <QLabel>
#include <QList>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <utility>

namespace {

// A word-wrapped label that lays its text out once per width. The layouts of
// the tile, the grid and the scroll area ask for the same widths more than
// once, and each answer of QLabel lays the whole text out again. Everything
// the answer depends on is part of the key, so a change of text, font, style
// or margins is measured afresh.
class WrappedLabel : public QLabel {
 public:
  using QLabel::QLabel;

  int heightForWidth(int width) const override {
    const Key key{text(),   textFormat(), wordWrap(),        font(),        alignment(),  indent(),
                  margin(), frameWidth(), contentsMargins(), minimumSize(), maximumSize()};
    if (!(key == known_key)) {
      known_key = key;
      known_heights.clear();
    }
    for (const auto& [known_width, height] : known_heights)
      if (known_width == width) return height;
    const int height = QLabel::heightForWidth(width);
    if (known_heights.size() == KNOWN_WIDTHS) known_heights.removeFirst();
    known_heights.append({width, height});
    return height;
  }

 protected:
  void changeEvent(QEvent* event) override {
    // A new style can change the room the text has in ways the key misses.
    if (event->type() == QEvent::StyleChange) known_heights.clear();
    QLabel::changeEvent(event);
  }

 private:
  struct Key {
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    bool wrap = false;
    QFont font;
    Qt::Alignment alignment;
    int indent = 0;
    int margin = 0;
    int frame_width = 0;
    QMargins contents_margins;
    QSize minimum;
    QSize maximum;
    bool operator==(const Key&) const = default;
  };
  static constexpr qsizetype KNOWN_WIDTHS = 4;
  mutable Key known_key;
  mutable QList<std::pair<int, int>> known_heights;
};

}  // namespace

static constexpr int TILE_MIN_WIDTH = 200;
static constexpr int TILE_MIN_HEIGHT = 120;
// A double touch: the second touch down within this long of the first, as
// slow a double touch as a gloved hand makes, and within this far of it.
static constexpr quint64 DOUBLE_TOUCH_MS = 600;
static constexpr int DOUBLE_TOUCH_SLOP_PX = 40;

DtcTile::DtcTile(const QString& kind, const QString& dtc, const QString& description,
                 const QFont& font, QWidget* parent)
    : QFrame(parent), code(dtc) {
  setMinimumSize(TILE_MIN_WIDTH, TILE_MIN_HEIGHT);
  // Its column decides its width, not the length of its texts.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  heading = new QLabel(this);
  description_label = new WrappedLabel(this);
  // Styled by DTC_TILES_STYLE on the widget that holds the tiles.
  description_label->setObjectName(QStringLiteral("dtc_description"));
  auto* layout = new QVBoxLayout(this);
  // Font, format and alignment come before the texts: each of them given
  // later would lay the text out once more.
  for (QLabel* label : {heading, description_label}) {
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
  }
  heading->setTextFormat(Qt::RichText);
  // The code comes from the agent: escaped, so it can only ever be text.
  heading->setText(QStringLiteral("<b style='color:#333;'>%1</b> : "
                                  "<span style='color:blue;'>%2</span>")
                       .arg(kind.toHtmlEscaped(), dtc.toHtmlEscaped()));
  description_label->setTextFormat(Qt::PlainText);
  description_label->setWordWrap(true);
  description_label->setText(description);
}

void DtcTile::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const QPoint at = event->globalPosition().toPoint();
    second_down = first_touch && event->timestamp() >= first_touch->time &&
                  event->timestamp() - first_touch->time <= DOUBLE_TOUCH_MS &&
                  (at - first_touch->at).manhattanLength() <= DOUBLE_TOUCH_SLOP_PX;
    if (second_down)
      first_touch.reset();
    else
      first_touch = Touch{event->timestamp(), at};
  }
  event->accept();
}

void DtcTile::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt's own double click (its second touch comes as this, not as a press).
  first_touch.reset();
  second_down = false;
  event->accept();
  emit double_touched(code);
}

void DtcTile::mouseReleaseEvent(QMouseEvent* event) {
  // The double touch acts when the finger lifts on the tile; a touch that
  // ended off it (slid away, or taken by the list's scroller) is neither a
  // double touch nor the first touch of one.
  const bool on_tile = rect().contains(event->position().toPoint());
  const bool double_touch = second_down && on_tile;
  second_down = false;
  if (!on_tile) first_touch.reset();
  event->accept();
  if (double_touch) emit double_touched(code);
}
