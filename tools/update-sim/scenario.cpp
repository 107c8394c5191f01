#include "scenario.h"

#include <filesystem>
#include <fstream>

namespace {

using json = nlohmann::json;

std::optional<int> optional_status(const json& document, const char* key, std::optional<int> fallback) {
  if (!document.contains(key)) return fallback;
  if (document[key].is_null()) return std::nullopt;
  return document[key].get<int>();
}

void read_download(const json& download, Scenario& scenario) {
  scenario.total = download.value("total", scenario.total);
  if (download.contains("steps")) scenario.steps = download["steps"].get<std::vector<double>>();
  scenario.step_ms = download.value("step_ms", scenario.step_ms);
  scenario.stall_after = download.value("stall_after", scenario.stall_after);
  scenario.download_status = download.value("status", scenario.download_status);
}

}  // namespace

std::optional<Scenario> load_scenario(const std::string& path, std::string& why) {
  Scenario scenario;
  if (path.empty()) return scenario;
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored)) {
    why = path + " is not a file";
    return std::nullopt;
  }
  std::ifstream file(path);
  if (!file) {
    why = "cannot open " + path;
    return std::nullopt;
  }
  try {
    const json document = json::parse(file);
    if (document.contains("cur_ver")) scenario.cur_ver = document["cur_ver"];
    if (document.contains("new_ver")) scenario.new_ver = document["new_ver"];
    if (document.contains("chang")) scenario.chang = document["chang"];
    scenario.check_status = optional_status(document, "check_status", scenario.check_status);
    if (document.contains("download")) read_download(document["download"], scenario);
    scenario.install_status = optional_status(document, "install_status", scenario.install_status);
    scenario.cancel_status = optional_status(document, "cancel_status", scenario.cancel_status);
  } catch (const std::exception& error) {  // JSON errors, and a read that fails part way
    why = path + ": " + error.what();
    return std::nullopt;
  }
  if (scenario.step_ms < 0 || scenario.step_ms > 60000) {
    why = path + ": step_ms must lie between 0 and 60000";
    return std::nullopt;
  }
  return scenario;
}
