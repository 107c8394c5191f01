// One trouble code on the DTC page: kind and code, description beneath;
// a double touch asks for the code's document.
#pragma once

#include <QFrame>
#include <QString>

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
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};
