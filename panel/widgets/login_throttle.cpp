#include "panel/widgets/login_throttle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "common/file_replace.h"

namespace {

const char* const kWaitFileName = "login_wait.json";
// The file holds two numbers; anything much larger is not the panel's.
constexpr off_t kLargestWaitFile = 256;
constexpr mode_t kWaitFileMode = 0600;

std::string system_error(const std::string& what) { return what + ": " + std::strerror(errno); }

// A whole number >= 0 of the saved text, or -1.
std::int64_t whole_number(const nlohmann::json& document, const char* key) {
  const auto found = document.find(key);
  if (found == document.end()) return -1;
  if (found->is_number_unsigned()) {
    const auto value = found->get<std::uint64_t>();
    return static_cast<std::int64_t>(
        std::min<std::uint64_t>(value, std::numeric_limits<std::int64_t>::max()));
  }
  if (found->is_number_integer()) return std::max<std::int64_t>(found->get<std::int64_t>(), -1);
  return -1;
}

// The file's text, or nothing with the reason.
bool read_own_small_file(const std::string& path, std::string& text, std::string& why, bool& missing) {
  missing = false;
  // O_NONBLOCK: a FIFO opens at once; O_NOFOLLOW: a link is refused.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    missing = errno == ENOENT;
    why = errno == ELOOP ? "a symbolic link" : system_error("cannot open");
    return false;
  }
  struct stat info {};
  bool usable = false;
  if (::fstat(fd, &info) != 0) {
    why = system_error("cannot read its status");
  } else if (!S_ISREG(info.st_mode)) {
    why = "not a regular file";
  } else if (info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    why = "others than the panel's user may write it";
  } else if (info.st_size > kLargestWaitFile) {
    why = "larger than " + std::to_string(kLargestWaitFile) + " bytes";
  } else {
    char buffer[kLargestWaitFile + 1];
    // One byte more than the largest file: a file that grew after fstat is
    // still seen to be too large.
    size_t got = 0;
    bool failed = false;
    while (got < sizeof buffer) {
      const ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        failed = true;
        break;
      }
      got += static_cast<size_t>(n);
    }
    if (failed) {
      why = system_error("cannot read");
    } else if (got > static_cast<size_t>(kLargestWaitFile)) {
      why = "larger than " + std::to_string(kLargestWaitFile) + " bytes";
    } else {
      text.assign(buffer, got);
      usable = true;
    }
  }
  ::close(fd);
  return usable;
}

}  // namespace

std::int64_t LoginThrottle::delay_after(int failures) {
  if (failures < kFreeAttempts) return 0;
  std::int64_t delay = kFirstDelayMs;
  for (int extra = failures - kFreeAttempts; extra > 0 && delay < kLongestDelayMs; --extra)
    delay *= 2;
  return std::min(delay, kLongestDelayMs);
}

void LoginThrottle::record_failure(std::int64_t now_ms) {
  failures_in_a_row = std::min(failures_in_a_row + 1, kMostFailuresKept);
  if (failures_in_a_row < kFreeAttempts) return;
  next_attempt_ms = now_ms + delay_after(failures_in_a_row);
}

void LoginThrottle::record_success() {
  failures_in_a_row = 0;
  next_attempt_ms = 0;
}

int LoginThrottle::seconds_left(std::int64_t now_ms) {
  if (now_ms >= next_attempt_ms) return 0;
  const std::int64_t longest = delay_after(failures_in_a_row);
  if (next_attempt_ms - now_ms > longest) next_attempt_ms = now_ms + longest;
  return static_cast<int>((next_attempt_ms - now_ms + 999) / 1000);
}

LoginThrottle LoginThrottle::restored(std::int64_t failures, std::int64_t wait_until_ms) {
  LoginThrottle throttle;
  throttle.failures_in_a_row =
      static_cast<int>(std::clamp<std::int64_t>(failures, 0, kMostFailuresKept));
  throttle.next_attempt_ms = std::max<std::int64_t>(wait_until_ms, 0);
  return throttle;
}

LoginThrottle LoginThrottle::unknown(std::int64_t now_ms) {
  return restored(kFreeAttempts, now_ms + kFirstDelayMs);
}

std::string login_wait_path(const std::string& log_path) {
  const size_t slash = log_path.rfind('/');
  return (slash == std::string::npos ? std::string() : log_path.substr(0, slash + 1)) + kWaitFileName;
}

LoginThrottle load_login_throttle(const std::string& path, std::int64_t now_ms, std::string& why) {
  why.clear();
  std::string text;
  bool missing = false;
  if (!read_own_small_file(path, text, why, missing)) {
    if (missing) {
      why.clear();
      return LoginThrottle{};
    }
    return LoginThrottle::unknown(now_ms);
  }
  const auto document = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  const std::int64_t failures = document.is_object() ? whole_number(document, "failures") : -1;
  const std::int64_t until = document.is_object() ? whole_number(document, "wait_until_ms") : -1;
  if (failures < 0 || until < 0) {
    why = "not {\"failures\": N, \"wait_until_ms\": T} with whole numbers of at least 0";
    return LoginThrottle::unknown(now_ms);
  }
  return LoginThrottle::restored(failures, until);
}

std::string save_login_throttle(const std::string& path, const LoginThrottle& throttle) {
  const std::string text = "{\"failures\": " + std::to_string(throttle.failures()) +
                           ", \"wait_until_ms\": " + std::to_string(throttle.wait_until_ms()) + "}\n";
  using file_replace::failure;
  switch (file_replace::replace(path, text.data(), text.size(), kWaitFileMode,
                                file_replace::mode_rule::fixed)) {
    case failure::none: return "";
    case failure::create: return system_error("cannot create a temporary file");
    case failure::mode: return system_error("cannot set its permissions");
    case failure::write: return system_error("cannot write");
    case failure::flush: return system_error("cannot flush");
    case failure::close: return system_error("cannot close");
    case failure::rename: return system_error("cannot replace " + path);
  }
  return "";
}
