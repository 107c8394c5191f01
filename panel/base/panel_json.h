// The panel's one text form for every JSON it publishes.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

// One line, ", " between members and items, ": " after each key, members in
// insertion order, non-ASCII escaped as \uXXXX. Build the document as an
// ordered_json so that the order given is the order sent.
std::string panel_json_text(const nlohmann::ordered_json& document);

// {"TYP": typ, "CMD": cmd}
std::string panel_command_text(int typ, int cmd);
