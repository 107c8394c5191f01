// Putting the factory copy in place of a config.json that does not load.
#pragma once

#include "agent/ground/config_repair.h"  // BROKEN_CONFIG_SUFFIX

// Copies the factory file over config_path through a temporary file beside
// it and a rename, so that a power cut or a full disk leaves the old file or
// the whole new one. A config_path that exists and differs from the factory
// copy is first kept as config_path + ".broken" (replacing the previous
// one). Prints "Default config restored successfully." or
// "OBD2_ERROR : Failed to restore default config file!"; 1 on success.
int restore_default_config(const char* config_path, const char* factory_path);
