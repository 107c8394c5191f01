// Mending a config.json that is valid JSON of the wrong shape (a top-level
// array, a text where a number belongs, a bit rate of -500000, sensors as
// an object): every member the system reads is checked against its type and
// range, and a bad one takes the factory file's value. The file is then
// written back so that the panel reads the mended file too, and the old one
// is kept beside it as config.json.broken.
#pragma once

#include <cjson/cJSON.h>

// Suffix of the copy of a file that failed to load, kept beside it.
inline constexpr const char* BROKEN_CONFIG_SUFFIX = ".broken";

// Mends `config` in place (the root too: a root that is not an object is
// replaced by a copy of the factory document). `factory` may be nullptr or
// bad itself: then a member takes the built-in factory value (padding 0,
// 500000 bit/s, "CAN", "Mahindra", shown 0, every DTC kind 1; an entry
// that is not an object becomes a hidden one). Entries past
// the known counts (56 live sensors, 12 home sensors) are cut. Prints one
// "OBD2 WARN:" line per mended member, naming it and why; returns how many.
int mend_config_document(cJSON** config, const cJSON* factory, const char* path);

// Copies the file at config_path to config_path + BROKEN_CONFIG_SUFFIX
// (through a temporary file and a rename), printing "OBD2_INFO : Broken
// config kept as ..." or why not. A FIFO, device or link there is not kept.
// 1 when kept.
int keep_broken_config(const char* config_path);

// Writes the mended document over config_path through a temporary file and
// a rename (mode, owner and group of the old file kept), after keeping the
// old bytes as config_path + BROKEN_CONFIG_SUFFIX. 1 when both are done.
int write_mended_config(const char* config_path, const cJSON* config);
