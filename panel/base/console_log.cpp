#include "panel/base/console_log.h"

#include <cstdio>
#include <mutex>

void log_line(std::string_view text) {
  static std::mutex output_mutex;
  std::lock_guard<std::mutex> lock(output_mutex);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}
