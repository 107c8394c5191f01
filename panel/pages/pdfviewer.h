// The document view: all pages one under the other, finger scrolling, and
// buttons for the previous/next page and zoom.
#pragma once

#include <QWidget>

class QPdfDocument;
class QPdfView;
class QPushButton;

class PDFViewer : public QWidget {
  Q_OBJECT

 public:
  explicit PDFViewer(const QString& pdf_path, QWidget* parent = nullptr);

  QPdfDocument* pdf_document = nullptr;
  QPdfView* pdf_viewer = nullptr;
  int current_page = 0;
  double zoom_factor = 1.0;

  QPushButton* prev_button = nullptr;
  QPushButton* next_button = nullptr;
  QPushButton* zoom_out_button = nullptr;
  QPushButton* zoom_in_button = nullptr;

 public slots:
  void update_page();
  void next_page();
  void prev_page();
  void zoom_in();
  void zoom_out();

 private:
  void enable_finger_scrolling();
  QPushButton* make_button(const QString& text);
};
