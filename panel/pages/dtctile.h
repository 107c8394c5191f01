// One trouble code on the DTC page: kind and code, description beneath;
// a double touch asks for the code's document.
#pragma once

#include <QFrame>
#include <QPoint>
#include <QString>
#include <optional>

class QLabel;

class DtcTile : public QFrame {
  Q_OBJECT

 public:
  DtcTile(const QString& kind, const QString& code, const QString& description,
          const QFont& font, QWidget* parent = nullptr);

  const QString code;
  QLabel* heading = nullptr;
  QLabel* description_label = nullptr;

 signals:
  void double_touched(const QString& code);

 protected:
  // A double touch is Qt's double click, or two presses within
  // DOUBLE_TOUCH_MS (longer than Qt's interval: a slow finger), which acts
  // when the second touch lifts on the tile.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  struct Touch {
    quint64 time;
    QPoint at;
  };
  std::optional<Touch> first_touch;
  bool second_down = false;  // the finger now down is a double touch's second
};
