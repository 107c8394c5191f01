// Vehicle information page (page_5) and the file-driven refreshes.
#pragma once

#include <string>

#include "common/paths.h"

class MqttPublisher;
struct Ui_Form;

// Fills the page from ecu_info.json. A missing or unreadable file leaves the
// values as they are ("NA" until the first fill) after one log line.
void loadinfo(Ui_Form* ui, const std::string& ecu_info_path = paths::ECU_INFO_JSON);

// The start-up fill, run once before any agent message is handled.
void onbootup(Ui_Form* ui);

// Slot of the settings page's Reload button.
void onReload(Ui_Form* ui, MqttPublisher* mqtt_thread);
