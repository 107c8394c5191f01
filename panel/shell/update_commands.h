// The panel's commands to the update service on "dt/ui_to_fota/cmd".
#pragma once

class MqttPublisher;

enum class UpdateCommand { CheckVersion = 1, StartDownload = 2, Install = 3, DeleteInstall = 4 };

// {"TYP": 4, "CMD": n, "MSG": "CHKVER" | "STRTDOWNLD" | "INSTALL" | "DELINSTALL"}
void send_update_command(MqttPublisher* mqtt_thread, UpdateCommand command);
