#include "panel/base/json_file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr mode_t kNewFileMode = 0644;  // both programs read config.json

std::string system_error(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

mode_t mode_to_keep(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return info.st_mode & 07777;
  return kNewFileMode;
}

bool write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

std::string replace_json_file(const std::string& path, const nlohmann::ordered_json& document,
                              int indent) {
  std::string text;
  try {
    text = document.dump(indent, ' ', /*ensure_ascii=*/true);
  } catch (const nlohmann::json::exception& error) {
    return error.what();
  }
  std::vector<char> temp_name(path.begin(), path.end());
  for (char c : std::string(".XXXXXX")) temp_name.push_back(c);
  temp_name.push_back('\0');
  const int fd = ::mkstemp(temp_name.data());
  if (fd < 0) return system_error("cannot create a temporary file");

  std::string failure;
  if (::fchmod(fd, mode_to_keep(path)) != 0) failure = system_error("cannot set permissions");
  if (failure.empty() && !write_all(fd, text)) failure = system_error("cannot write");
  if (failure.empty() && ::fsync(fd) != 0) failure = system_error("cannot flush");
  if (::close(fd) != 0 && failure.empty()) failure = system_error("cannot close");
  if (failure.empty() && std::rename(temp_name.data(), path.c_str()) != 0)
    failure = system_error("cannot replace the file");
  if (!failure.empty()) ::unlink(temp_name.data());
  return failure;
}
