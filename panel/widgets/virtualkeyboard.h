// The on-screen keyboard of the login page. It only emits the text of the
// touched key; the login page decides what to do with it.
//
// Two layers share the grid: the letters (with the digit row above them) and
// the symbols, switched by one key as on a phone. Between them, with Shift
// for capitals, they type every printable ASCII character, so any login that
// provision-login accepts can be typed here.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QGridLayout;
class QPushButton;

class VirtualKeyboard : public QWidget {
  Q_OBJECT

 public:
  explicit VirtualKeyboard(QWidget* parent = nullptr);

  // Flips the Shift latch and rebuilds every key with its new label.
  void toggle_shift();
  // Switches between the letters and the symbols and rebuilds the keys.
  void toggle_symbols();
  // The key button showing `label` (as the screen shows it, so "&" for the
  // ampersand), if any: the labels change with Shift and the layer.
  QPushButton* key(const QString& label) const;
  // Every key button of the layer shown now.
  const QList<QPushButton*>& key_buttons() const { return buttons; }
  // The text a button shows on the screen: its text with Qt's mnemonic
  // markers resolved ("&&" is one "&", a lone "&" shows nothing).
  static QString shown_label(const QAbstractButton* button);

  bool shift_on = false;
  bool symbols_on = false;
  const QMap<QString, QString> shift_map;
  const QStringList keys;
  // The symbols layer, in the cells of `keys`: the 32 printable ASCII
  // symbols, none of which needs Shift there.
  const QStringList symbol_keys;

  // Labels of the layer key: what a touch switches to.
  static inline const QString kToSymbols = QStringLiteral("#+=");
  static inline const QString kToLetters = QStringLiteral("ABC");

 signals:
  // Every key except Shift and the layer key: its shown text, " " for Space,
  // "BACKSPACE" for "⌫".
  void keyPressed(const QString& text);

 private:
  void build_keys();
  QString shown_text(QChar character) const;
  QPushButton* add_key(const QString& label, int row, int column, int column_span = 1);

  QGridLayout* grid;
  QList<QPushButton*> buttons;
};
