#include "agent/ground/agent_log.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr size_t AREA_PREFIX_MAX = 32;  // "INTR_MQTT_ERROR :" and the like fit
constexpr size_t OUT_CHUNK = 4096;      // bytes handed to write() at a time
constexpr int MAX_PRIORITY_STREAMS = 4; // stdout, stderr, and room for tests

std::atomic<bool> s_debug_on{false};

// One priority-prefixing stream. debug_text is set by log_debug while it
// holds the stream's lock, so every line it starts is a debug line.
struct priority_stream {
  int fd;
  int stream_default;
  bool at_line_start;
  bool debug_text;
  FILE* file;
};

std::mutex s_streams_mutex;
priority_stream* s_streams[MAX_PRIORITY_STREAMS] = {};

int write_all(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return 0;
    data += written;
    length -= static_cast<size_t>(written);
  }
  return 1;
}

struct out_buffer {
  int fd;
  char bytes[OUT_CHUNK];
  size_t used = 0;
  bool failed = false;

  void add(const char* data, size_t length) {
    while (length > 0 && !failed) {
      if (used == sizeof bytes) flush();
      size_t room = sizeof bytes - used;
      size_t take = length < room ? length : room;
      memcpy(bytes + used, data, take);
      used += take;
      data += take;
      length -= take;
    }
  }
  void flush() {
    if (used > 0 && !failed && !write_all(fd, bytes, used)) failed = true;
    used = 0;
  }
};

ssize_t write_with_priorities(void* cookie, const char* data, size_t size) {
  auto* s = static_cast<priority_stream*>(cookie);
  out_buffer out;
  out.fd = s->fd;
  size_t at = 0;
  while (at < size) {
    if (s->at_line_start) {
      int priority = s->debug_text ? LOG_PRIORITY_DEBUG
                                   : log_priority_of(data + at, size - at, s->stream_default);
      const char prefix[3] = {'<', static_cast<char>('0' + priority), '>'};
      out.add(prefix, sizeof prefix);
      s->at_line_start = false;
    }
    const void* newline = memchr(data + at, '\n', size - at);
    size_t take = newline ? static_cast<size_t>(static_cast<const char*>(newline) - (data + at)) + 1
                          : size - at;
    out.add(data + at, take);
    if (newline) s->at_line_start = true;
    at += take;
  }
  out.flush();
  if (out.failed) return -1;
  return static_cast<ssize_t>(size);
}

int close_priority_stream(void* cookie) {
  auto* s = static_cast<priority_stream*>(cookie);
  {
    std::lock_guard<std::mutex> lock(s_streams_mutex);
    for (auto& slot : s_streams)
      if (slot == s) slot = nullptr;
  }
  delete s;
  return 0;
}

priority_stream* priority_stream_of(FILE* file) {
  std::lock_guard<std::mutex> lock(s_streams_mutex);
  for (auto* s : s_streams)
    if (s != nullptr && s->file == file) return s;
  return nullptr;
}

bool contains(const char* text, size_t length, const char* word) {
  size_t word_length = strlen(word);
  for (size_t i = 0; i + word_length <= length; ++i)
    if (memcmp(text + i, word, word_length) == 0) return true;
  return false;
}

// Puts a priority stream in place of *standard (stdout or stderr).
void replace_with_priority_stream(FILE** standard, int fd, int stream_default, int buffering) {
  FILE* replacement = open_priority_stream(fd, stream_default);
  if (replacement == nullptr) return;  // lines then go out without priorities
  setvbuf(replacement, nullptr, buffering, 0);
  fflush(*standard);
  *standard = replacement;  // glibc's stdout and stderr are plain variables
}

}  // namespace

int log_priority_of(const char* line, size_t length, int stream_default) {
  // The area prefix: what comes before the first colon (or the line's first
  // characters when it has none).
  size_t head = 0;
  size_t limit = length < AREA_PREFIX_MAX ? length : AREA_PREFIX_MAX;
  while (head < limit && line[head] != ':' && line[head] != '\n') ++head;
  if (contains(line, head, "ERROR")) return LOG_PRIORITY_ERR;
  if (contains(line, head, "WARN")) return LOG_PRIORITY_WARNING;
  if (contains(line, head, "INFO")) return LOG_PRIORITY_INFO;
  if (contains(line, head, "DEBUG")) return LOG_PRIORITY_DEBUG;
  return stream_default;
}

FILE* open_priority_stream(int fd, int stream_default) {
  auto* s = new priority_stream{fd, stream_default, true, false, nullptr};
  cookie_io_functions_t functions = {nullptr, write_with_priorities, nullptr, close_priority_stream};
  std::lock_guard<std::mutex> lock(s_streams_mutex);
  for (auto& slot : s_streams) {
    if (slot != nullptr) continue;
    s->file = fopencookie(s, "w", functions);
    if (s->file == nullptr) break;
    slot = s;
    return s->file;
  }
  delete s;
  return nullptr;
}

bool agent_log_debug_on() { return s_debug_on.load(); }

void agent_log_set_debug(bool on) { s_debug_on.store(on); }

void agent_log_setup() {
  static bool done = false;
  if (done) return;
  done = true;
  const char* setting = getenv("OBD_AGENT_DEBUG");
  int debug = debug_setting_of(setting);
  agent_log_set_debug(debug == 1);
  // One line per event reaches a pipe (journald, a test) as it happens.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  const char* journal = getenv("JOURNAL_STREAM");
  if (journal_stream_matches(journal, STDOUT_FILENO))
    replace_with_priority_stream(&stdout, STDOUT_FILENO, LOG_PRIORITY_NOTICE, _IOLBF);
  // Standard error carries the failures of system calls.
  if (journal_stream_matches(journal, STDERR_FILENO))
    replace_with_priority_stream(&stderr, STDERR_FILENO, LOG_PRIORITY_ERR, _IONBF);
  if (debug < 0)
    printf("MAIN_ERROR : OBD_AGENT_DEBUG=\"%.16s\" is neither 0 nor 1, debug lines stay off\n",
           setting);
}

void log_debug(const char* format, ...) {
  if (!agent_log_debug_on()) return;
  va_list arguments;
  va_start(arguments, format);
  flockfile(stdout);
  fflush(stdout);  // what others wrote before keeps its own priority
  priority_stream* s = priority_stream_of(stdout);
  if (s != nullptr) s->debug_text = true;
  vfprintf(stdout, format, arguments);
  fflush(stdout);
  if (s != nullptr) s->debug_text = false;
  funlockfile(stdout);
  va_end(arguments);
}
