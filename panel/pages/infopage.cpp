#include "panel/pages/infopage.h"

#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>
#include <iostream>

#include "panel/pages/config_reading.h"
#include "panel/pages/configs_location.h"
#include "panel/pages/document_path.h"
#include "panel/pages/page_styles.h"
#include "panel/pages/pdfviewer.h"
#include "panel/widgets/touch_sizes.h"
#include "panel/widgets/ui_form.h"

// The overlay always covers the 600-pixel-high page area.
static constexpr int OVERLAY_HEIGHT = 600;

InfoPage::InfoPage(QWidget* parent, int width, int /*height*/, const QString& bg_color)
    : QWidget(parent) {
  setObjectName(QStringLiteral("InfoPage"));
  setWindowFlags(Qt::Widget);
  setAttribute(Qt::WA_StyledBackground, true);
  resize(width, OVERLAY_HEIGHT);
  setStyleSheet(QStringLiteral("QWidget#InfoPage { background-color: %1; border: none; }")
                    .arg(bg_color));

  auto* layout = new QVBoxLayout(this);
  layout->setAlignment(Qt::AlignCenter);
  layout->setContentsMargins(0, 0, 0, 10);

  content_frame = new QFrame(this);
  content_frame->setObjectName(QStringLiteral("content_frame"));
  content_frame->setFixedSize(static_cast<int>(width * 0.8),
                              static_cast<int>(OVERLAY_HEIGHT * 0.9));
  content_frame->setStyleSheet(QStringLiteral(
      "QFrame#content_frame { background-color: white; border-radius: 16px; padding: 10px; }"));
  layout->addWidget(content_frame, 0, Qt::AlignCenter);

  content_layout = new QVBoxLayout(content_frame);
  content_layout->setContentsMargins(0, 10, 0, 10);
  content_layout->setSpacing(10);

  close_button = new QPushButton(QStringLiteral("Close"), content_frame);
  close_button->setFixedSize(120, kTouchTargetHeight);
  close_button->setStyleSheet(CLOSE_BUTTON_STYLE);
  connect(close_button, &QPushButton::clicked, this, &InfoPage::hide_page);
  content_layout->addWidget(close_button, 0, Qt::AlignCenter);
}

void InfoPage::attach_to(QWidget* parent_widget) {
  if (!parent_widget) return;
  setParent(parent_widget, Qt::Widget | Qt::FramelessWindowHint);
  _parent_widget = parent_widget;
  resize(parent_widget->size());
  move(0, 0);
  raise();
  parent_widget->installEventFilter(this);
  show();
}

bool InfoPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _parent_widget && event->type() == QEvent::Resize)
    resize(_parent_widget->size());
  return QWidget::eventFilter(watched, event);
}

void InfoPage::show_pdf(Ui_Form* ui, const QString& dtc) {
  _ui = ui;
  lock_sidebar(true);
  remove_content();

  const QString path = document_path_for(dtc);
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    show_not_available(dtc);
    return;
  }
  pdf_viewer = new PDFViewer(path, content_frame);
  content_layout->insertWidget(0, pdf_viewer);
  show();
}

void InfoPage::hide_page() {
  if (!_ui) {
    hide();
    return;
  }
  lock_sidebar(false);
  if (_parent_widget) _parent_widget->removeEventFilter(this);
  _parent_widget = nullptr;
  _ui = nullptr;
  hide();
  setParent(nullptr);
  deleteLater();
}

void InfoPage::lock_sidebar(bool locked) {
  if (!_ui) return;
  _ui->listWidget->setEnabled(!locked);
  _ui->btnSetting->setEnabled(!locked);
  _ui->sidebar_enabled = !locked;
}

void InfoPage::remove_content() {
  // Deleting a widget also takes it out of the layout.
  delete pdf_viewer;
  pdf_viewer = nullptr;
  delete message_label;
  message_label = nullptr;
}

QString InfoPage::document_path_for(const QString& dtc) const {
  QString engine_type;
  try {
    engine_type = engine_type_of(read_json_file(config_json_path()));
    if (engine_type.isEmpty()) throw std::runtime_error("Engine_type missing in config.json");
  } catch (const std::exception& error) {
    std::cout << "⚠️ Error loading config: " << error.what() << std::endl;
    return {};
  }
  return dtc_document_path(dtc_documents_dir(), engine_type, dtc);
}

void InfoPage::show_not_available(const QString& dtc) {
  std::cout << "⚠️ PDF not found for " << dtc.toStdString() << std::endl;
  message_label = new QLabel(QStringLiteral("No PDF available for ") + dtc, content_frame);
  // The code comes from the agent: never let it be read as rich text.
  message_label->setTextFormat(Qt::PlainText);
  message_label->setAlignment(Qt::AlignCenter);
  message_label->setStyleSheet(
      QStringLiteral("color: black; font-size: 18px; font-weight: bold;"));
  content_layout->insertWidget(0, message_label);
  show();
}
