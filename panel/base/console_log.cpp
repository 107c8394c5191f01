#include "panel/base/console_log.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>

#include "common/log_setting.h"

namespace {

constexpr size_t HEAD_MAX = 64;  // "[SettingsPage] ❌ Failed to start loading" fits

std::atomic<bool> s_debug_on{false};
std::atomic<bool> s_to_journal{false};

bool head_has(std::string_view head, std::string_view word) {
  // word is lower case (or not a letter at all, as a sign's UTF-8 bytes)
  return std::search(head.begin(), head.end(), word.begin(), word.end(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
         }) != head.end();
}

void write_lines(std::string_view text, int priority) {
  static std::mutex output_mutex;
  std::lock_guard<std::mutex> lock(output_mutex);
  if (s_to_journal.load()) {
    // journald reads a prefix per line: a text of several lines carries it on each.
    const char prefix[3] = {'<', static_cast<char>('0' + priority), '>'};
    size_t at = 0;
    for (;;) {
      const size_t end = text.find('\n', at);
      std::fwrite(prefix, 1, sizeof prefix, stdout);
      const std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputc('\n', stdout);
      if (end == std::string_view::npos) break;
      at = end + 1;
    }
  } else {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
  }
  std::fflush(stdout);
}

// A stream buffer that hands every whole line to log_line or
// log_debug_line. Each thread collects its own line, so two threads writing
// at once give two whole lines.
class line_buffer : public std::streambuf {
 public:
  explicit line_buffer(bool debug) : debug_(debug) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    xsputn(&ch, 1);
    return c;
  }

  std::streamsize xsputn(const char* data, std::streamsize count) override {
    if (debug_ && !console_log_debug_on()) return count;
    thread_local std::string pending[2];
    std::string& line = pending[debug_ ? 1 : 0];
    for (std::streamsize i = 0; i < count; ++i) {
      if (data[i] != '\n') {
        line.push_back(data[i]);
        continue;
      }
      if (debug_)
        log_debug_line(line);
      else
        log_line(line);
      line.clear();
    }
    return count;
  }

 private:
  const bool debug_;
};

// Never destroyed: std::cout is flushed after every static object has gone.
line_buffer* const s_normal_buffer = new line_buffer(false);
line_buffer* const s_debug_buffer = new line_buffer(true);

}  // namespace

int console_priority_of(std::string_view line) {
  std::string_view head = line.substr(0, std::min(line.find('\n'), HEAD_MAX));
  // The tag in brackets ("[SettingsPage] ...: ") is not yet the message's colon.
  const size_t tag_end = head.size() > 0 && head[0] == '[' ? head.find(']') : 0;
  const size_t colon = head.find(':', tag_end == std::string_view::npos ? 0 : tag_end);
  head = head.substr(0, colon);
  if (head_has(head, "\xe2\x9a\xa0") || head_has(head, "warn")) return PANEL_PRIORITY_WARNING;  // ⚠
  if (head_has(head, "error") || head_has(head, "fail") || head_has(head, "exception") ||
      head_has(head, "\xe2\x9d\x8c"))  // ❌
    return PANEL_PRIORITY_ERR;
  return PANEL_PRIORITY_NOTICE;
}

bool console_log_debug_on() { return s_debug_on.load(); }

void console_log_set_debug(bool on) { s_debug_on.store(on); }

void console_log_setup() {
  static bool done = false;
  if (done) return;
  done = true;
  const char* setting = std::getenv("DIAG_PANEL_DEBUG");
  const int debug = debug_setting_of(setting);
  console_log_set_debug(debug == 1);
  s_to_journal.store(journal_stream_matches(std::getenv("JOURNAL_STREAM"), STDOUT_FILENO) == 1);
  std::cout.rdbuf(s_normal_buffer);
  if (debug < 0)
    log_line("[Main] Error: DIAG_PANEL_DEBUG=\"" + std::string(setting).substr(0, 16) +
             "\" is neither 0 nor 1, debug lines stay off");
}

void log_line(std::string_view text) { write_lines(text, console_priority_of(text)); }

void log_debug_line(std::string_view text) {
  if (console_log_debug_on()) write_lines(text, PANEL_PRIORITY_DEBUG);
}

std::ostream& debug_out() {
  static std::ostream stream(s_debug_buffer);
  return stream;
}
