// A view that covers a whole page and follows its size until it is closed;
// closing it deletes it.
#pragma once

#include <QPointer>
#include <QWidget>

class PageCover : public QWidget {
  Q_OBJECT

 public:
  explicit PageCover(QWidget* parent = nullptr) : QWidget(parent) {}

  // Covers `page` (and follows its size) until closed.
  void attach_to(QWidget* page);

 public slots:
  virtual void close_view();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> covered;
};
