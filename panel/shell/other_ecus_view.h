// The information page's lines for the vehicle's other ECUs (the
// transmission and others that answered beside the engine ECU): their
// name, calibration ID, CVN and VIN as ecu_info.json lists them.
#pragma once

#include <QString>
#include <nlohmann/json.hpp>

class MainForm;

// The lines' object name on page_5.
inline constexpr const char* OTHER_ECUS_NAME = "other_ecus";

// One line per entry of the document's OTHER_ECUS ("ECU 0x7E9: ..."); empty
// when it has none or is of another shape.
QString other_ecus_text(const nlohmann::ordered_json& document);
// Shows those lines below the primary's values on page_5; hidden when none.
void show_other_ecus(MainForm* ui, const nlohmann::ordered_json& document);
