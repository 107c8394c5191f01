// Software update check, download and install through the update service
// ("dt/ui_to_fota/cmd" out, "dt/fota_to_ui/resp" in). Everything runs on the
// GUI thread; the flow's state is which timers, dialogs and overlays run.
#pragma once

#include <QVariant>

class MqttPublisher;
class QTimer;
class QWidget;
class MainForm;

// What the flow works on; the entry flow sets it before connecting the slots.
void init_update_flow(QWidget* window, MainForm* ui, MqttPublisher* mqtt_thread);

// Slot of btnChkupdate: sends CHKVER and waits up to 10 s.
void CheckForUpdate();

// Slot of the bridge's ota_received; anything but an object is ignored.
void on_ota_message(const QVariant& data);

// The result of a successful check. An invalid QVariant is a missing version.
void handle_version_comparison(QWidget* window, MainForm* ui, MqttPublisher* mqtt_thread,
                               const QVariant& current_ver, const QVariant& new_ver,
                               const QVariant& msg_change);

// The question after a completed download.
void _show_install_or_cancel_dialog();

// Expiry of the check watchdog.
void _on_ota_check_timeout();
// The check watchdog while it runs, else null.
QTimer* _ota_check_timer();
