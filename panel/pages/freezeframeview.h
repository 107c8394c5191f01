// The values of a stored code's freeze frame, shown beside its document:
// the sensor names and units of config.json's live sensors where it has them.
#pragma once

#include <QFrame>
#include <QList>
#include <QPair>
#include <QString>

class InfoPage;

struct FreezeFrame {
  QString code;
  QList<QPair<QString, QString>> values;  // short key, value text as live data writes it
};

class FreezeFrameView : public QFrame {
  Q_OBJECT

 public:
  FreezeFrameView(const FreezeFrame& frame, QWidget* parent = nullptr);

  // (name, "value unit") per row, as shown.
  QList<QPair<QString, QString>> shown_rows;
};

// Puts the frame's view to the right of the document (or of its "No PDF"
// message) in the overlay.
void show_freeze_frame_beside(InfoPage* overlay, const FreezeFrame& frame);
