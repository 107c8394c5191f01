#include "panel/shell/update_flow.h"

#include <QPointer>
#include <QTimer>
#include <cmath>

#include "panel/base/console_log.h"
#include "panel/base/json_variant.h"
#include "panel/pages/settings_wait.h"
#include "panel/shell/dialog_guard.h"
#include "panel/shell/update_commands.h"
#include "panel/shell/update_dialogs.h"
#include "panel/shell/update_progress.h"
#include "panel/shell/update_versions.h"
#include "panel/widgets/ui_form.h"

namespace {

constexpr int kCheckWaitMs = 10000;    // the service answers CHKVER within this
constexpr int kInstallingWaitMs = 60000;
constexpr qint64 ECODE_SUCCESS = 200;
constexpr qint64 ECODE_DOWNLOAD_FAIL = 303;
constexpr qint64 ECODE_CHECK_INTERNET_CON = 304;
constexpr qint64 ECODE_CONTACT_MANUFAC = 305;

enum ReplyCommand { kCheckReply = 1, kProgressReply = 2, kInstallReply = 3, kCancelReply = 4 };

QPointer<QWidget> flow_window;
Ui_Form* flow_ui = nullptr;
MqttPublisher* flow_mqtt = nullptr;
QPointer<QTimer> check_timer;

void hide_update_overlay() {
  if (flow_ui) S_hide_loading(flow_ui->page_5, flow_ui);
}

void show_update_overlay(const QString& message, int timeout) {
  if (flow_ui) S_show_loading(flow_ui->page_5, flow_ui, message, timeout);
}

void stop_check_timer() {
  if (QTimer* timer = check_timer.data()) {
    timer->stop();
    timer->deleteLater();
  }
  check_timer = nullptr;
}

void show_no_internet() {
  show_update_box(QMessageBox::Warning, QStringLiteral("No Internet Connection"),
                  QStringLiteral("Could not reach the update server.\n\n"
                                 "Please check your internet connection and try again."));
}

// An empty text or null counts as missing, like an absent member.
QVariant version_member(const QVariantMap& reply, const char* key) {
  const QVariant value = reply.value(QString::fromLatin1(key));
  if (value.typeId() == QMetaType::QString && value.toString().isEmpty()) return QVariant();
  if (value.typeId() == QMetaType::Nullptr) return QVariant();  // JSON null: not given
  return value;
}

// A download amount: absent gives 0, a number its value, anything else nothing.
std::optional<double> amount(const QVariantMap& reply, const char* key) {
  const auto found = reply.constFind(QString::fromLatin1(key));
  if (found == reply.constEnd()) return 0.0;
  switch (found->typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::UInt: case QMetaType::Double:
      return found->toDouble();
    default:
      return std::nullopt;
  }
}

// Nearest integer, a tie going to the even neighbour (12.5 -> 12, 37.5 -> 38).
int rounded_percent(double done, double total) {
  const double percent = done / total * 100.0;
  if (!std::isfinite(percent)) return 0;
  const double clamped = std::clamp(percent, -1.0, 101.0);
  const double lower = std::floor(clamped);
  const double fraction = clamped - lower;
  double result = fraction > 0.5 ? lower + 1 : lower;
  if (fraction == 0.5) result = std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1;
  return static_cast<int>(result);
}

void on_check_reply(const QVariantMap& reply, std::optional<qint64> status) {
  const QVariant current_ver = version_member(reply, "cur_ver");
  const QVariant new_ver = version_member(reply, "new_ver");
  const QVariant change = reply.value(QStringLiteral("chang"));
  stop_check_timer();
  if (status == ECODE_SUCCESS) {
    hide_update_overlay();
    if (!dialogs::_dialog_active())
      handle_version_comparison(flow_window, flow_ui, flow_mqtt, current_ver, new_ver, change);
  } else if (status == ECODE_DOWNLOAD_FAIL || status == ECODE_CHECK_INTERNET_CON) {
    hide_update_overlay();
    show_update_box(QMessageBox::Critical, QStringLiteral("Update Failed"),
                    QStringLiteral("Unable to reach server, please check your internet "
                                   "connection and try again."));
  } else if (status == ECODE_CONTACT_MANUFAC) {
    hide_update_overlay();
    show_update_box(QMessageBox::Critical, QStringLiteral("Update Failed"),
                    QStringLiteral("Unable to reach server, Please contact the manufacturer. "
                                   "error code: ") + QString::number(*status));
  }
}

void show_download_failure(std::optional<qint64> status) {
  const int code = static_cast<int>(status.value_or(0));
  if (status == ECODE_DOWNLOAD_FAIL) {
    show_error_dialog(QStringLiteral("Download Failed"),
                      QStringLiteral("An error occurred while downloading the update.\n"
                                     "Please check your internet connection and try again."),
                      code);
  } else if (status == ECODE_CHECK_INTERNET_CON) {
    show_error_dialog(QStringLiteral("No Internet Connection"),
                      QStringLiteral("Could not connect to the update server.\n"
                                     "Please check your internet connection and try again."),
                      code);
  } else if (status == ECODE_CONTACT_MANUFAC) {
    show_error_dialog(QStringLiteral("Server Error"),
                      QStringLiteral("The update server is currently unavailable.\n"
                                     "Please contact the manufacturer. error code: ") +
                          QString::number(code),
                      code);
  } else {
    show_update_box(QMessageBox::Critical, QStringLiteral("Update Failed"),
                    QStringLiteral("Error while downloading update."));
  }
}

void on_progress_reply(const QVariantMap& reply, std::optional<qint64> status) {
  const std::optional<double> done = amount(reply, "dw_per");
  const std::optional<double> total = amount(reply, "total_dw");
  const bool success = status == ECODE_SUCCESS;
  if (success && done && total && *done == *total) {
    _stop_progress_timer();
    close_progress_dialog();
    hide_update_overlay();
    _show_install_or_cancel_dialog();
  } else if (success && done && total && *total != 0 && reply.contains(QStringLiteral("dw_per"))) {
    if (!_progress_dialog()) return;  // the user gave the download up
    update_progress(rounded_percent(*done, *total));
    _start_progress_timer(flow_window, flow_ui, flow_mqtt);
  } else if (!success) {
    _stop_progress_timer();
    close_progress_dialog();
    hide_update_overlay();
    show_download_failure(status);
  }
}

void on_install_reply(std::optional<qint64> status) {
  if (status == ECODE_SUCCESS) {
    _stop_progress_timer();
    close_progress_dialog();
    show_update_overlay(QStringLiteral("Installing update... Do not turn off the device.\n\n"
                                       " Device may restart during installation."),
                        kInstallingWaitMs);
    return;
  }
  hide_update_overlay();
  show_update_box(QMessageBox::Critical, QStringLiteral("Installation Failed"),
                  QStringLiteral("An error occurred during installation.\nPlease try again."));
}

void on_cancel_reply(std::optional<qint64> status) {
  if (status == ECODE_SUCCESS) {
    hide_update_overlay();
    return;
  }
  show_update_box(QMessageBox::Critical, QStringLiteral("Cancellation Failed"),
                  QStringLiteral("An error occurred while cancelling the installation.\n"
                                 "Please try again."));
}

}  // namespace

void init_update_flow(QWidget* window, Ui_Form* ui, MqttPublisher* mqtt_thread) {
  flow_window = window;
  flow_ui = ui;
  flow_mqtt = mqtt_thread;
  set_update_dialog_parent(window);
}

QTimer* _ota_check_timer() { return check_timer.data(); }

void CheckForUpdate() {
  send_update_command(flow_mqtt, UpdateCommand::CheckVersion);
  show_update_overlay(QStringLiteral("Checking for updates..."), kCheckWaitMs);
  stop_check_timer();
  auto* timer = new QTimer(flow_window.data());
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, timer, [] { _on_ota_check_timeout(); });
  check_timer = timer;
  timer->start(kCheckWaitMs);
}

void _on_ota_check_timeout() {
  stop_check_timer();
  hide_update_overlay();
  show_no_internet();
}

void on_ota_message(const QVariant& data) {
  if (data.typeId() != QMetaType::QVariantMap) return;
  const QVariantMap reply = data.toMap();
  const std::optional<qint64> status = integer_member(reply, QStringLiteral("status"));
  switch (integer_member(reply, QStringLiteral("cmd")).value_or(0)) {
    case kCheckReply: return on_check_reply(reply, status);
    case kProgressReply: return on_progress_reply(reply, status);
    case kInstallReply: return on_install_reply(status);
    case kCancelReply: return on_cancel_reply(status);
    default: return;
  }
}

void handle_version_comparison(QWidget* window, Ui_Form* ui, MqttPublisher* mqtt_thread,
                               const QVariant& current_ver, const QVariant& new_ver,
                               const QVariant& msg_change) {
  const QString latest = QStringLiteral("Your device is already on the latest version.\n\n"
                                        "Current Version: ");
  if (!current_ver.isValid() && !new_ver.isValid()) {
    show_update_box(QMessageBox::Information, QStringLiteral("Update information"),
                    QStringLiteral("Unable to reach server.\n\n"
                                   "Please check your internet connection and try again."));
    return;
  }
  if (!new_ver.isValid()) {
    show_update_box(QMessageBox::Information, QStringLiteral("Update information"),
                    latest + version_text(current_ver));
    return;
  }
  const int order = current_ver.isValid() ? compare_versions(current_ver, new_ver) : -1;
  if (order == 0) {
    show_update_box(QMessageBox::Information, QStringLiteral("Up to Date"),
                    latest + version_text(current_ver));
    return;
  }
  const QString action = order < 0 ? QStringLiteral("upgrade") : QStringLiteral("downgrade");
  QMessageBox::StandardButton answer = QMessageBox::No;
  const bool shown = show_update_box(
      QMessageBox::Question, QStringLiteral("Update Available"),
      update_question_text(current_ver, new_ver, msg_change, action),
      QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, &answer);
  if (shown && answer == QMessageBox::Yes) start_download(window, ui, mqtt_thread);
}

void _show_install_or_cancel_dialog() {
  const std::optional<bool> install = ask_install_now();
  if (!install) return;
  if (*install) {
    send_update_command(flow_mqtt, UpdateCommand::Install);
    show_update_overlay(QStringLiteral("Installing update\nPlease do not turn off the device.\n"
                                       "Device may restart in some time."),
                        0);
  } else {
    send_update_command(flow_mqtt, UpdateCommand::DeleteInstall);
    hide_update_overlay();
  }
}
