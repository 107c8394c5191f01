// The broker login of a program: user name and password, read from a file
// that the installation makes for each service and that only the service's
// user may read. The file's path is the environment variable
// QUARN_MQTT_CREDENTIALS (each service unit sets its own); without it, or
// when the named file does not exist, a program connects without a login, as
// the development run and the tests do against their anonymous brokers.
//
// File layout, one NAME=VALUE per line, nothing trimmed; blank lines and lines
// starting with '#' are skipped:
//   username=obd-agent
//   password=...
#pragma once

#include <cstddef>

namespace mqtt_login {

inline constexpr const char* PATH_VARIABLE = "QUARN_MQTT_CREDENTIALS";
inline constexpr size_t FIELD_SIZE = 256;     // user name or password, terminator included
inline constexpr size_t MAX_FILE_SIZE = 4096;  // a longer file is not a login file
inline constexpr size_t REASON_SIZE = 160;

enum class outcome {
  none,      // no file set, or the file does not exist: connect without a login
  loaded,    // user name and password read
  unusable,  // the file exists but cannot be used; `reason` says why
};

struct credentials {
  char username[FIELD_SIZE];
  char password[FIELD_SIZE];
};

// The path named by QUARN_MQTT_CREDENTIALS, or nullptr when unset or empty.
const char* login_file_path();

// Reads the file at `path` into `out` (cleared first, left empty unless the
// outcome is `loaded`). `reason` receives a short text for the log: it never
// holds any part of the file's content.
outcome read_login_file(const char* path, credentials* out, char* reason, size_t reason_size);

// Overwrites the password (and the user name) once they are no longer needed.
void clear_credentials(credentials* login);

}  // namespace mqtt_login
