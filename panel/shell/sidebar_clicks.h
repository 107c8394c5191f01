// What a touch on a sidebar row or on the logo button does, and what a
// passed login leads to.
#pragma once

class DynamicDTCPage;
class DynamicLivePage;
class DynamicSensorLoader;
class MqttPublisher;
class QListWidgetItem;
struct Ui_Form;

// Prepares the row's page, then makes it current. Callers test sidebar_enabled.
void handle_list_item_click(Ui_Form* ui, DynamicSensorLoader* sensor_loader,
                            DynamicLivePage* live_page, DynamicDTCPage* dtc_loader,
                            MqttPublisher* mqtt_thread, QListWidgetItem* item);

// Sends the agent to idle and opens the login page. Callers test sidebar_enabled.
void onbtnclicked(Ui_Form* ui, MqttPublisher* mqtt_thread);

// The login accepted the entries: the agent goes idle, then the settings page
// opens, unless config.json cannot be read.
void open_settings_after_login(Ui_Form* ui, MqttPublisher* mqtt_thread);
