/*
 * Loads a file whole under a size cap, parses it and, for a config.json, repairs the parsed
 * document before the caller sees it. Opening, reading and parsing failures come back as an empty
 * optional, with a reason or a log line, so callers test the result instead of catching. The
 * factory copy and the kept broken copy are read through the same capped reader. Mending receives
 * the raw text beside the document because the text is what gets kept.
 */
#include "panel/base/json_file.h"

#include <unistd.h>

#include <QSaveFile>
#include <QString>

#include <cerrno>
#include <cstring>

#include "common/regular_file.h"
#include "panel/base/console_log.h"
#include "panel/base/json_file_config.h"

std::optional<std::string> read_file_text(const std::string& path, std::string* reason) {
  const size_t limit = regular_file::max_size_of(path.c_str());
  regular_file::opened file = regular_file::open_for_reading(path.c_str(), limit);
  if (file.fd < 0) {
    *reason = file.reason;
    return std::nullopt;
  }
  // One byte more than the limit tells a file that grew past it.
  std::string text(limit + 1, '\0');
  size_t length = 0;
  const bool read_ok = regular_file::read_all(file.fd, text.data(), text.size(), &length);
  // Saved before close(), which may overwrite errno and so lose the reason for a failed read.
  const int error = errno;
  close(file.fd);
  if (!read_ok) {
    *reason = std::strerror(error);
    return std::nullopt;
  }
  // With a limit of 65536 the buffer takes 65537 bytes: a length of 65536 passes, 65537 is
  // refused.
  if (length > limit) {
    *reason = "larger than " + std::to_string(limit) + " bytes";
    return std::nullopt;
  }
  text.resize(length);
  return text;
}

std::optional<nlohmann::ordered_json> read_json_file(const std::string& path, const char* who) {
  std::string reason;
  const std::optional<std::string> text = read_file_text(path, &reason);
  if (!text) {
    log_line(std::string("[") + who + "] Cannot open " + path + ": " + reason);
    return std::nullopt;
  }
  auto document = nlohmann::ordered_json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) {
    log_line(std::string("[") + who + "] Not valid JSON: " + path);
    return std::nullopt;
  }
  mend_if_config(path, *text, document);
  return document;
}

namespace {

// A panel writer (the settings save, the start-up refresh) may write the
// mended document before the agent has kept the old file: the panel keeps
// it first, unless that is already done.
void keep_broken_text(const std::string& path, const std::string& text) {
  const std::string kept = path + ".broken";
  std::string reason;
  // The same text already kept means no new write, so repeated reads of one bad file leave the
  // disk alone; a different broken text replaces the kept one.
  if (const auto old = read_file_text(kept, &reason); old && *old == text) return;
  QSaveFile file(QString::fromStdString(kept));
  const auto size = static_cast<qint64>(text.size());
  if (file.open(QIODevice::WriteOnly) && file.write(text.data(), size) == size && file.commit())
    log_line("[config.json] Broken config kept as " + kept);
  else
    log_line("[config.json] Cannot keep the broken config as " + kept + ": " +
             file.errorString().toStdString());
}

}  // namespace

void mend_if_config(const std::string& path, const std::string& text,
                    nlohmann::ordered_json& document) {
  if (!is_config_json_path(path)) return;
  std::string reason;
  const std::optional<std::string> factory_text = read_file_text(factory_config_path(path), &reason);
  // Stays null when the factory file cannot be read and becomes a discarded value when it is not
  // JSON; neither is an object, so mending falls back to built-in values.
  nlohmann::ordered_json factory;
  if (factory_text)
    factory = nlohmann::ordered_json::parse(*factory_text, nullptr, /*allow_exceptions=*/false);
  if (mend_config_document(document, factory) > 0) keep_broken_text(path, text);
}
