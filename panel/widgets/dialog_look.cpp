#include "panel/widgets/dialog_look.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include "panel/widgets/touch_sizes.h"

const char* const DialogLook::kTitleBarName = "dialog_title";

namespace {

constexpr int kTitleBarHeight = 40;
constexpr int kBorderWidth = 2;
const char* const kStyledMark = "dialog_look";

const QString kDialogStyle = QStringLiteral(
    "QDialog { background: #F4F6F6; border: 2px solid #2FA3A3; }"
    " QLabel#dialog_title { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
    " stop:0 #41CACA, stop:1 #2FA3A3); color: white; font-size: 16px; font-weight: bold;"
    " padding-left: 14px; padding-right: 14px; }"
    " QMessageBox QLabel { font-size: 15px; color: #202020; }"
    " QMessageBox QPushButton { min-height: %1px; min-width: %2px; padding: 0px 16px;"
    " color: white; font-size: 15px; font-weight: bold; border: 1px solid #006666;"
    " border-radius: 8px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
    " stop:0 #33b3b3, stop:0.5 #009999, stop:1 #006666); }"
    " QMessageBox QPushButton:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
    " stop:0 #008080, stop:0.5 #006666, stop:1 #004c4c); border: 1px solid #004c4c; }"
    " QMessageBox QPushButton:default { border: 2px solid #004c4c; }"
    " QMessageBox QPushButton:disabled { color: #E6EAEA; background: #A9B3B3;"
    " border: 1px solid #98A2A2; }");

// The height the title bar takes from the top of the dialog's contents.
void reserve_title_space(QDialog* dialog) {
  const QMargins margins = dialog->contentsMargins();
  dialog->setContentsMargins(margins.left(), kTitleBarHeight, margins.right(), margins.bottom());
  // A dialog of fixed size keeps its contents' room and grows by the bar.
  if (dialog->minimumSize() == dialog->maximumSize() && dialog->minimumHeight() > 0)
    dialog->setFixedSize(dialog->width(), dialog->minimumHeight() + kTitleBarHeight);
}

void place_title_bar(QDialog* dialog) {
  if (auto* bar = dialog->findChild<QLabel*>(QLatin1String(DialogLook::kTitleBarName),
                                             Qt::FindDirectChildrenOnly)) {
    bar->setText(dialog->windowTitle());
    bar->setGeometry(kBorderWidth, kBorderWidth, dialog->width() - 2 * kBorderWidth,
                     kTitleBarHeight - kBorderWidth);
    bar->raise();
  }
}

}  // namespace

void DialogLook::apply(QDialog* dialog) {
  if (dialog->property(kStyledMark).toBool()) {
    place_title_bar(dialog);
    return;
  }
  dialog->setProperty(kStyledMark, true);
  dialog->setAttribute(Qt::WA_StyledBackground, true);
  dialog->setStyleSheet(kDialogStyle.arg(kTouchTargetHeight).arg(kTouchTargetWidth) +
                        dialog->styleSheet());
  auto* bar = new QLabel(dialog);
  bar->setObjectName(QLatin1String(kTitleBarName));
  bar->setTextFormat(Qt::PlainText);
  bar->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  reserve_title_space(dialog);
  place_title_bar(dialog);
  bar->show();
}

// Without a window manager nothing places a dialog: it goes in the middle of
// the window it belongs to, once it has its final size.
static void centre_on_window(QDialog* dialog) {
  QWidget* parent = dialog->parentWidget();
  if (!parent) return;
  const QRect window = parent->window()->geometry();
  dialog->move(window.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

bool DialogLook::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
      if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow()) {
        apply(dialog);
        QTimer::singleShot(0, dialog, [dialog] { centre_on_window(dialog); });
      }
      break;
    case QEvent::Resize:
    case QEvent::WindowTitleChange:
      if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow())
        apply(dialog);
      break;
    default:
      break;
  }
  return false;
}

void install_dialog_look() {
  static DialogLook* const look = new DialogLook(qApp);
  qApp->installEventFilter(look);
}
