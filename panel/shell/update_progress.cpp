#include "panel/shell/update_progress.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "panel/shell/update_commands.h"
#include "panel/shell/update_dialogs.h"

namespace {

constexpr int kDialogWidth = 400;
constexpr int kDialogHeight = 120;
constexpr int kStallWatchdogMs = 60000;  // no progress for this long: the download stalled

QPointer<QDialog> progress_dialog;
QPointer<QProgressBar> progress_bar;
QPointer<QTimer> progress_timer;

}  // namespace

QDialog* _progress_dialog() { return progress_dialog.data(); }
QProgressBar* _progress_bar() { return progress_bar.data(); }
QTimer* _progress_timer() { return progress_timer.data(); }

void show_progress_dialog(QWidget* window) {
  close_progress_dialog();
  auto* dialog = new QDialog(window, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QStringLiteral("Downloading Update"));
  dialog->setFixedSize(kDialogWidth, kDialogHeight);
  dialog->setModal(true);
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(12);
  auto* label = new QLabel(QStringLiteral("Downloading update, please wait..."), dialog);
  label->setAlignment(Qt::AlignCenter);
  layout->addWidget(label);
  auto* bar = new QProgressBar(dialog);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(true);
  layout->addWidget(bar);
  if (window) {
    const QRect frame = window->geometry();
    dialog->move(frame.x() + (frame.width() - kDialogWidth) / 2,
                 frame.y() + (frame.height() - kDialogHeight) / 2);
  }
  progress_dialog = dialog;
  progress_bar = bar;
  dialog->show();
}

void update_progress(int percent) {
  if (QProgressBar* bar = progress_bar.data()) bar->setValue(std::clamp(percent, 0, 100));
}

void close_progress_dialog() {
  if (QDialog* dialog = progress_dialog.data()) dialog->close();
  progress_dialog = nullptr;
  progress_bar = nullptr;
}

void _stop_progress_timer() {
  if (QTimer* timer = progress_timer.data()) {
    timer->stop();
    timer->deleteLater();
  }
  progress_timer = nullptr;
}

void _start_progress_timer(QWidget* window, MainForm* ui, MqttPublisher* mqtt_thread) {
  _stop_progress_timer();
  auto* timer = new QTimer(window);
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, timer, [window, ui, mqtt_thread] {
    _on_progress_timeout(window, ui, mqtt_thread);
  });
  progress_timer = timer;
  timer->start(kStallWatchdogMs);
}

void _on_progress_timeout(QWidget* window, MainForm* ui, MqttPublisher* mqtt_thread) {
  _stop_progress_timer();
  close_progress_dialog();
  QMessageBox::StandardButton answer = QMessageBox::Cancel;
  const bool shown = show_update_box(
      QMessageBox::Warning, QStringLiteral("Download Stalled"),
      QStringLiteral("No response received from the server.\n\n"
                     "Would you like to retry the download?"),
      QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry, &answer);
  if (shown && answer == QMessageBox::Retry) start_download(window, ui, mqtt_thread);
}

void start_download(QWidget* window, MainForm* ui, MqttPublisher* mqtt_thread) {
  send_update_command(mqtt_thread, UpdateCommand::StartDownload);
  show_progress_dialog(window);
  _start_progress_timer(window, ui, mqtt_thread);
}
