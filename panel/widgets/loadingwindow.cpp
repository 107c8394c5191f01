#include "panel/widgets/loadingwindow.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "panel/widgets/dotspinner.h"

namespace {
constexpr int kSpinnerFrameMargin = 40;  // around the spinner inside its container, px
constexpr int kLayoutSpacing = 10;
constexpr int kLabelPointSize = 16;
constexpr int kBackdropMargin = 24;  // between the card's edge and the message, px
const QString kBackdropStyle = QStringLiteral(
    "QFrame#loading_backdrop { background-color: rgba(255, 255, 255, 0.82);"
    " border: 1px solid rgba(47, 163, 163, 0.45); border-radius: 16px; }");
}  // namespace

LoadingWindow::LoadingWindow(QWidget* parent, int width, int height, const QString& background)
    : QWidget(parent), spinner(new DotSpinner), label(new QLabel), backdrop(new QFrame) {
  setWindowFlags(Qt::Widget);
  setFixedSize(width, height);
  setAttribute(Qt::WA_TransparentForMouseEvents, false);
  setAttribute(Qt::WA_StyledBackground, true);
  // No selector: the declarations cascade to the children as well.
  setStyleSheet(QStringLiteral("background-color: %1; border: 0px; border-radius: 0px;")
                    .arg(background));

  auto* layout = new QVBoxLayout(this);
  layout->setAlignment(Qt::AlignCenter);
  layout->setContentsMargins(0, 0, 0, 0);

  // The spinner and the message sit on a translucent card: the page stays
  // visible around and faintly through it, while the message never runs
  // over the page's own texts.
  backdrop->setObjectName(QStringLiteral("loading_backdrop"));
  backdrop->setStyleSheet(kBackdropStyle);
  auto* card = new QVBoxLayout(backdrop);
  card->setAlignment(Qt::AlignCenter);
  card->setContentsMargins(kBackdropMargin, kBackdropMargin / 2, kBackdropMargin, kBackdropMargin);
  card->setSpacing(kLayoutSpacing);
  layout->addWidget(backdrop, 0, Qt::AlignCenter);

  auto* spinner_frame = new QWidget;
  const int side = std::max(spinner->width(), spinner->height()) + kSpinnerFrameMargin;
  spinner_frame->setFixedSize(side, side);
  spinner_frame->setStyleSheet(QStringLiteral("background: transparent; border-radius: 12px;"));
  auto* frame_layout = new QVBoxLayout(spinner_frame);
  frame_layout->setContentsMargins(0, 0, 0, 0);
  frame_layout->setAlignment(Qt::AlignCenter);
  frame_layout->addWidget(spinner, 0, Qt::AlignCenter);
  card->addWidget(spinner_frame, 0, Qt::AlignHCenter);

  QFont font(QStringLiteral("Arial"), kLabelPointSize);
  font.setBold(true);
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  label->setStyleSheet(QStringLiteral("color: #000000; background: transparent;"));
  label->setText(QStringLiteral("Loading... Please wait"));
  card->addWidget(label);
}

void LoadingWindow::set_message(const QString& text) { label->setText(text); }

void LoadingWindow::start(int fps) { spinner->start(fps); }

void LoadingWindow::stop() { spinner->stop(); }

void LoadingWindow::attach_to(QWidget* parent_widget) {
  if (parent_widget == nullptr || parent_widget == _parent_widget) return;
  if (_parent_widget) detach();
  setParent(parent_widget, Qt::Widget);
  _parent_widget = parent_widget;
  move(std::max(0, parent_widget->width() - width()),
       std::max(0, (parent_widget->height() - height()) / 2));
  raise();
  show();
  start(60);
}

void LoadingWindow::detach() {
  if (!_parent_widget) return;
  stop();
  hide();
  setParent(nullptr, Qt::Widget);
  _parent_widget = nullptr;
}

void LoadingWindow::show_page(const QString& message, int fps) {
  if (!message.isEmpty()) set_message(message);
  // A detached overlay has no page to cover; shown alone it would be a window.
  if (!_parent_widget) return;
  show();
  start(fps);
}

void LoadingWindow::hide_page() {
  stop();
  hide();
}
