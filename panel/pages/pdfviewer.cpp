#include "panel/pages/pdfviewer.h"

#include "panel/pages/page_styles.h"
#include "panel/widgets/touch_sizes.h"

#include <QHBoxLayout>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPushButton>
#include <QScroller>
#include <QScrollerProperties>
#include <QVBoxLayout>

// Zoom steps are plain double additions, so repeated steps drift slightly.
static constexpr double ZOOM_STEP = 0.1;
// Below this factor "Zoom -" does nothing.
static constexpr double MIN_ZOOM = 0.3;
// Low deceleration keeps a flick scrolling for a while, as on a phone.
static constexpr double SCROLL_DECELERATION = 0.05;

PDFViewer::PDFViewer(const QString& pdf_path, QWidget* parent) : QWidget(parent) {
  pdf_document = new QPdfDocument(this);
  // A file that is not a readable PDF leaves the document without pages.
  pdf_document->load(pdf_path);

  pdf_viewer = new QPdfView(this);
  pdf_viewer->setDocument(pdf_document);
  pdf_viewer->setZoomMode(QPdfView::ZoomMode::Custom);
  pdf_viewer->setZoomFactor(zoom_factor);
  pdf_viewer->setPageMode(QPdfView::PageMode::MultiPage);
  pdf_viewer->setStyleSheet(QStringLiteral("QPdfView { background: white; border-radius: 10px; }"));
  enable_finger_scrolling();

  prev_button = make_button(QStringLiteral("◀ Previous"));
  next_button = make_button(QStringLiteral("Next ▶"));
  zoom_out_button = make_button(QStringLiteral("Zoom -"));
  zoom_in_button = make_button(QStringLiteral("Zoom +"));
  connect(prev_button, &QPushButton::clicked, this, &PDFViewer::prev_page);
  connect(next_button, &QPushButton::clicked, this, &PDFViewer::next_page);
  connect(zoom_out_button, &QPushButton::clicked, this, &PDFViewer::zoom_out);
  connect(zoom_in_button, &QPushButton::clicked, this, &PDFViewer::zoom_in);

  auto* buttons = new QHBoxLayout;
  buttons->setAlignment(Qt::AlignCenter);
  for (QPushButton* button : {prev_button, next_button, zoom_out_button, zoom_in_button})
    buttons->addWidget(button);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pdf_viewer);
  layout->addLayout(buttons);

  update_page();
}

void PDFViewer::enable_finger_scrolling() {
  QWidget* viewport = pdf_viewer->viewport();
  QScroller::grabGesture(viewport, QScroller::LeftMouseButtonGesture);
  QScroller* scroller = QScroller::scroller(viewport);
  QScrollerProperties properties = scroller->scrollerProperties();
  properties.setScrollMetric(QScrollerProperties::DecelerationFactor, SCROLL_DECELERATION);
  scroller->setScrollerProperties(properties);
}

QPushButton* PDFViewer::make_button(const QString& text) {
  auto* button = new QPushButton(text, this);
  button->setStyleSheet(VIEWER_BUTTON_STYLE);
  button->setMinimumHeight(kTouchTargetHeight);
  return button;
}

void PDFViewer::update_page() {
  pdf_viewer->pageNavigator()->jump(current_page, QPointF(0, 0));
}

void PDFViewer::next_page() {
  if (current_page < pdf_document->pageCount() - 1) {
    ++current_page;
    update_page();
  }
}

void PDFViewer::prev_page() {
  if (current_page > 0) {
    --current_page;
    update_page();
  }
}

void PDFViewer::zoom_in() {
  zoom_factor += ZOOM_STEP;
  pdf_viewer->setZoomMode(QPdfView::ZoomMode::Custom);
  pdf_viewer->setZoomFactor(zoom_factor);
}

void PDFViewer::zoom_out() {
  if (zoom_factor > MIN_ZOOM) {
    zoom_factor -= ZOOM_STEP;
    pdf_viewer->setZoomMode(QPdfView::ZoomMode::Custom);
    pdf_viewer->setZoomFactor(zoom_factor);
  }
}
