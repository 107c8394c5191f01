// Reading a password without showing it.
#pragma once

#include <optional>
#include <string>

// On a terminal: prompts on it, reads without echo, and asks a second time to
// confirm (nothing when the two differ). Otherwise one line of standard input
// (for scripts). Nothing at end of input.
std::optional<std::string> read_password();
