// The download's progress dialog and its stall watchdog.
#pragma once

class MqttPublisher;
class QDialog;
class QProgressBar;
class QTimer;
class QWidget;
class MainForm;

// "Downloading Update": modal, not blocking, centred on `window`, bar at 0.
void show_progress_dialog(QWidget* window);
// Sets the bar (clamped to 0..100); nothing when no dialog is open.
void update_progress(int percent);
// Closes and forgets the dialog and its bar.
void close_progress_dialog();

// (Re)starts the 60 s single-shot stall watchdog.
void _start_progress_timer(QWidget* window, MainForm* ui, MqttPublisher* mqtt_thread);
void _stop_progress_timer();
// Expiry: closes the dialog and offers to retry the download.
void _on_progress_timeout(QWidget* window, MainForm* ui, MqttPublisher* mqtt_thread);

// Opens the dialog, sends STRTDOWNLD and starts the watchdog.
void start_download(QWidget* window, MainForm* ui, MqttPublisher* mqtt_thread);

// What is running; null when not.
QDialog* _progress_dialog();
QProgressBar* _progress_bar();
QTimer* _progress_timer();
