// config.json as the panel reads it: valid JSON of the wrong shape (a
// top-level array, a text where a number belongs, a bit rate of -500000,
// sensors as an object) reaches no page. Every member the panel or the agent
// reads is checked against its type and range as the agent checks it at
// load, and a bad one takes the factory file's value; entries past the known
// counts (56 live sensors, 12 home sensors) are cut. The panel mends what it
// read and keeps the old file as config.json.broken (a panel writer may
// write the mended document first); the agent writes the mended file and
// says "WRNGCFG".
#pragma once

#include <nlohmann/json.hpp>
#include <string>

// True for a path whose last component is config.json.
bool is_config_json_path(const std::string& path);

// The factory copy beside a config.json: FOLDER/default_config/default_config.json.
std::string factory_config_path(const std::string& config_path);

// Mends `config` in place from `factory` (which may be null or bad itself:
// then the built-in factory values: padding 0, 500000 bit/s, "CAN",
// "Mahindra", shown 0, every DTC kind 1). One log line per mended member;
// returns how many.
int mend_config_document(nlohmann::ordered_json& config, const nlohmann::ordered_json& factory);
