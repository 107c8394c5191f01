// Overlay that covers the DTC page with a darkened background and shows a
// code's document (or a message when there is none) in a white frame.
#pragma once

#include <QPointer>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;
class PDFViewer;
struct Sidebar;

class InfoPage : public QWidget {
  Q_OBJECT

 public:
  explicit InfoPage(QWidget* parent = nullptr, int width = 1024, int height = 600,
                    const QString& bg_color = QStringLiteral("rgba(0, 0, 0, 180)"));

  void attach_to(QWidget* parent_widget);
  // Locks `sidebar` while it shows.
  void show_pdf(Sidebar* sidebar, const QString& dtc);

  QPointer<QWidget> _parent_widget;
  Sidebar* _sidebar = nullptr;
  QFrame* content_frame = nullptr;
  QVBoxLayout* content_layout = nullptr;
  PDFViewer* pdf_viewer = nullptr;
  QLabel* message_label = nullptr;
  QPushButton* close_button = nullptr;

 public slots:
  void hide_page();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void lock_sidebar(bool locked);
  void remove_content();
  QString document_path_for(const QString& dtc) const;
  void show_not_available(const QString& dtc);
};
