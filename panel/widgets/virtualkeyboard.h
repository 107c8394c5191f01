// The on-screen keyboard of the login page. It only emits the text of the
// touched key; the login page decides what to do with it.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

class QGridLayout;
class QPushButton;

class VirtualKeyboard : public QWidget {
  Q_OBJECT

 public:
  explicit VirtualKeyboard(QWidget* parent = nullptr);

  // Flips the Shift latch and rebuilds every key with its new label.
  void toggle_shift();
  // The key button showing `label`, if any (the labels change with Shift).
  QPushButton* key(const QString& label) const;

  bool shift_on = false;
  const QMap<QString, QString> shift_map;
  const QStringList keys;

 signals:
  // Every key except Shift: its shown text, " " for Space, "BACKSPACE" for "⌫".
  void keyPressed(const QString& text);

 private:
  void build_keys();
  QString shown_text(QChar character) const;
  QPushButton* add_key(const QString& label, int row, int column, int column_span = 1);

  QGridLayout* grid;
  QList<QPushButton*> buttons;
};
