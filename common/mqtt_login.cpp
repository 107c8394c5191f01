#include "common/mqtt_login.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/regular_file.h"

namespace mqtt_login {

namespace {

constexpr const char* USERNAME_KEY = "username";
constexpr const char* PASSWORD_KEY = "password";

// Wipes memory that held a secret; a plain memset before release may be
// dropped by the compiler.
void wipe(void* data, size_t size) {
  volatile unsigned char* bytes = static_cast<volatile unsigned char*>(data);
  while (size-- > 0) *bytes++ = 0;
}

// Copies one value into its field; false when it is empty, too long or set twice.
bool take_value(const char* value, size_t length, char* field, bool* seen, const char* key,
                size_t line, char* reason, size_t reason_size) {
  if (*seen) {
    snprintf(reason, reason_size, "line %zu sets %s a second time", line, key);
    return false;
  }
  if (length == 0 || length >= FIELD_SIZE) {
    snprintf(reason, reason_size, "line %zu: %s must be 1 to %zu bytes", line, key,
             FIELD_SIZE - 1);
    return false;
  }
  memcpy(field, value, length);
  field[length] = '\0';
  *seen = true;
  return true;
}

bool parse_login(const char* text, size_t length, credentials* out, char* reason,
                 size_t reason_size) {
  bool have_user = false;
  bool have_password = false;
  size_t line = 0;
  size_t start = 0;
  while (start < length) {
    ++line;
    const char* end = static_cast<const char*>(memchr(text + start, '\n', length - start));
    size_t stop = end != nullptr ? static_cast<size_t>(end - text) : length;
    size_t line_length = stop - start;
    const char* entry = text + start;
    start = stop + 1;
    if (line_length > 0 && entry[line_length - 1] == '\r') --line_length;
    if (line_length == 0 || entry[0] == '#') continue;
    const char* equals = static_cast<const char*>(memchr(entry, '=', line_length));
    if (equals == nullptr) {
      snprintf(reason, reason_size, "line %zu is not NAME=VALUE", line);
      return false;
    }
    size_t key_length = static_cast<size_t>(equals - entry);
    const char* value = equals + 1;
    size_t value_length = line_length - key_length - 1;
    bool ok;
    if (key_length == strlen(USERNAME_KEY) && memcmp(entry, USERNAME_KEY, key_length) == 0) {
      ok = take_value(value, value_length, out->username, &have_user, USERNAME_KEY, line, reason,
                      reason_size);
    } else if (key_length == strlen(PASSWORD_KEY) &&
               memcmp(entry, PASSWORD_KEY, key_length) == 0) {
      ok = take_value(value, value_length, out->password, &have_password, PASSWORD_KEY, line,
                      reason, reason_size);
    } else {
      snprintf(reason, reason_size, "line %zu: only username and password may be set", line);
      ok = false;
    }
    if (!ok) return false;
  }
  if (!have_user || !have_password) {
    snprintf(reason, reason_size, "%s missing", !have_user ? USERNAME_KEY : PASSWORD_KEY);
    return false;
  }
  return true;
}

}  // namespace

const char* login_file_path() {
  const char* path = getenv(PATH_VARIABLE);
  return path != nullptr && path[0] != '\0' ? path : nullptr;
}

outcome read_login_file(const char* path, credentials* out, char* reason, size_t reason_size) {
  clear_credentials(out);
  if (reason_size > 0) reason[0] = '\0';
  if (path == nullptr || path[0] == '\0') {
    snprintf(reason, reason_size, "no login file set");
    return outcome::none;
  }
  regular_file::opened file = regular_file::open_for_reading(path, MAX_FILE_SIZE);
  if (file.fd < 0) {
    snprintf(reason, reason_size, "%s", file.reason);
    return file.error == ENOENT ? outcome::none : outcome::unusable;
  }
  int fd = file.fd;
  char text[MAX_FILE_SIZE + 1];
  size_t length = 0;
  bool read_ok = regular_file::read_all(fd, text, sizeof text, &length);
  int error = errno;
  close(fd);
  outcome result = outcome::unusable;
  if (!read_ok) {
    snprintf(reason, reason_size, "%s", strerror(error));
  } else if (length > MAX_FILE_SIZE) {
    snprintf(reason, reason_size, "larger than %zu bytes", MAX_FILE_SIZE);
  } else if (memchr(text, '\0', length) != nullptr) {
    snprintf(reason, reason_size, "holds a NUL byte");
  } else if (parse_login(text, length, out, reason, reason_size)) {
    result = outcome::loaded;
  }
  wipe(text, sizeof text);
  if (result != outcome::loaded) clear_credentials(out);
  return result;
}

void clear_credentials(credentials* login) { wipe(login, sizeof *login); }

}  // namespace mqtt_login
