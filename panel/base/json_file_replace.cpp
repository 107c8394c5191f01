#include "panel/base/json_file_replace.h"

#include <sys/stat.h>

#include <QSaveFile>
#include <QString>
#include <cerrno>
#include <cstring>

namespace {

constexpr mode_t kNewFileMode = 0644;  // both programs read config.json

std::string system_error(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

std::string qt_error(const char* what, const QSaveFile& file) {
  return std::string(what) + ": " + file.errorString().toStdString();
}

mode_t mode_to_keep(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return info.st_mode & 07777;
  return kNewFileMode;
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
  // QSaveFile writes a temporary file in the same folder, flushes it to disk
  // and renames it over `path` on commit; without a commit `path` stays as it was.
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) return qt_error("cannot create a temporary file", file);
  // The temporary file's mode follows the umask: set the one to keep exactly.
  if (::fchmod(file.handle(), mode_to_keep(path)) != 0) {
    const std::string failure = system_error("cannot set permissions");
    file.cancelWriting();
    return failure;
  }
  const auto size = static_cast<qint64>(text.size());
  if (file.write(text.data(), size) != size) {
    const std::string failure = qt_error("cannot write", file);
    file.cancelWriting();
    return failure;
  }
  if (!file.commit()) return qt_error("cannot replace the file", file);
  return {};
}
