#include "panel/widgets/virtualkeyboard.h"

#include <QGridLayout>
#include <QPushButton>

namespace {

// The minimum size is the key's own (setMinimumSize), not the style's: a
// style minimum adds to the padding and makes ten keys wider than the
// keyboard, so that they overflow it and touch each other.
const QString kKeyStyle = QStringLiteral(
    "QPushButton { background-color: #848484; border: 1px solid #cccccc; border-radius: 8px; "
    "padding: 10px 14px; font-size: 20px; font-weight: 500; }"
    "QPushButton:pressed { background-color: #b0b0b0; }");
constexpr QSize kKeyMinimumSize(35, 35);

constexpr int kWideKeysRow = 4;
// The layer key takes the free end of the last character row.
constexpr int kLayerKeyRow = 3;
constexpr int kLayerKeyColumn = 7;
constexpr int kLayerKeySpan = 3;
constexpr int kGridColumns = 10;
constexpr int kGridRows = 5;

}  // namespace

VirtualKeyboard::VirtualKeyboard(QWidget* parent)
    : QWidget(parent),
      shift_map{{"1", "!"}, {"2", "@"}, {"3", "#"}, {"4", "$"}, {"5", "%"},
                {"6", "^"}, {"7", "&"}, {"8", "*"}, {"9", "("}, {"0", ")"}},
      keys{"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"},
      // The first row holds the digits' Shift symbols in their places.
      symbol_keys{"!@#$%^&*()", "-_=+[]{}\\|", ";:'\",./?`", "<>~"},
      grid(new QGridLayout(this)) {
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(8);
  grid->setContentsMargins(10, 10, 10, 10);
  // Every column and every row the same size: the keys of all rows line up
  // and the full rows span the same width.
  for (int column = 0; column < kGridColumns; ++column) grid->setColumnStretch(column, 1);
  for (int row = 0; row < kGridRows; ++row) grid->setRowStretch(row, 1);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  build_keys();
}

QString VirtualKeyboard::shown_text(QChar character) const {
  const QString plain(character);
  if (!shift_on) return plain;
  if (shift_map.contains(plain)) return shift_map.value(plain);
  if (character.isLower()) return plain.toUpper();
  if (character.isUpper()) return plain.toLower();
  return plain;
}

QPushButton* VirtualKeyboard::add_key(const QString& label, int row, int column, int column_span) {
  // A lone "&" in a button's text only marks a mnemonic and shows nothing.
  auto* button = new QPushButton(QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")), this);
  button->setStyleSheet(kKeyStyle);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  button->setMinimumSize(kKeyMinimumSize);
  button->setFocusPolicy(Qt::NoFocus);  // the login field keeps its focus and cursor
  grid->addWidget(button, row, column, 1, column_span);
  buttons.append(button);
  return button;
}

void VirtualKeyboard::build_keys() {
  // Shift rebuilds from inside its own click: the old keys leave the grid at
  // once and are deleted once that click is over.
  for (QPushButton* old : buttons) {
    grid->removeWidget(old);
    old->hide();
    old->deleteLater();
  }
  buttons.clear();
  const QStringList& layer = symbols_on ? symbol_keys : keys;
  for (int row = 0; row < layer.size(); ++row) {
    for (int column = 0; column < layer[row].size(); ++column) {
      const QString text = shown_text(layer[row][column]);
      QPushButton* button = add_key(text, row, column);
      connect(button, &QPushButton::clicked, this, [this, text] { emit keyPressed(text); });
    }
  }
  QPushButton* shift = add_key(shift_on ? QStringLiteral("Shift▲") : QStringLiteral("Shift"),
                               kWideKeysRow, 0, 2);
  connect(shift, &QPushButton::clicked, this, &VirtualKeyboard::toggle_shift);
  QPushButton* layer_key = add_key(symbols_on ? kToLetters : kToSymbols, kLayerKeyRow,
                                   kLayerKeyColumn, kLayerKeySpan);
  connect(layer_key, &QPushButton::clicked, this, &VirtualKeyboard::toggle_symbols);
  QPushButton* space = add_key(QStringLiteral("Space"), kWideKeysRow, 2, 6);
  connect(space, &QPushButton::clicked, this, [this] { emit keyPressed(QStringLiteral(" ")); });
  QPushButton* backspace = add_key(QStringLiteral("⌫"), kWideKeysRow, 8, 2);
  connect(backspace, &QPushButton::clicked, this,
          [this] { emit keyPressed(QStringLiteral("BACKSPACE")); });
}

void VirtualKeyboard::toggle_shift() {
  shift_on = !shift_on;
  build_keys();
}

void VirtualKeyboard::toggle_symbols() {
  symbols_on = !symbols_on;
  build_keys();
}

QString VirtualKeyboard::shown_label(const QAbstractButton* button) {
  const QString text = button->text();
  QString shown;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&')) {
      if (++i == text.size()) break;  // a marker with nothing after it
    }
    shown.append(text[i]);
  }
  return shown;
}

QPushButton* VirtualKeyboard::key(const QString& label) const {
  for (QPushButton* button : buttons)
    if (shown_label(button) == label) return button;
  return nullptr;
}
