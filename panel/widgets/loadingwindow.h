// The overlay of every waiting state: spinner and one line of text over a
// page, swallowing touches meant for the page's widgets beneath it.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class DotSpinner;
class QFrame;
class QLabel;

// Always a child widget, never a window: attach_to() puts it on a page,
// detach() takes it off, and it can then go onto another page.
class LoadingWindow : public QWidget {
  Q_OBJECT

 public:
  explicit LoadingWindow(QWidget* parent = nullptr, int width = 1280, int height = 600,
                         const QString& background = QStringLiteral("#D3D3D3"));

  void set_message(const QString& text);
  void start(int fps = 60);
  void stop();

  // Right-aligned on the page and vertically centred, then raised, shown and
  // spinning. Nothing at all happens for a null page or the page it is on.
  void attach_to(QWidget* parent_widget);
  // Stops, hides and leaves the page; nothing happens when not attached.
  void detach();
  // An empty message keeps the previous text. While detached only the text changes.
  void show_page(const QString& message = QString(), int fps = 60);
  // Stops and hides; stays attached.
  void hide_page();

  QWidget* attached_page() const { return _parent_widget; }

  DotSpinner* const spinner;
  QLabel* const label;
  // The translucent card behind the spinner and the message.
  QFrame* const backdrop;

 private:
  QPointer<QWidget> _parent_widget;
};
