/*
 * Builds the paths of the config file and the DTC folder from one base folder, computed at each
 * call so that an override takes effect at once.
 */
#include "panel/pages/configs_location.h"

#include "common/paths.h"

namespace {
QString g_configs_dir_override;
}

QString configs_dir() {
  return g_configs_dir_override.isEmpty() ? QString::fromUtf8(paths::CONFIG_DIR)
                                          : g_configs_dir_override;
}

QString config_json_path() { return configs_dir() + QStringLiteral("/config.json"); }

// The closing slash is needed: dtc_document_path appends the engine type directly.
QString dtc_documents_dir() { return configs_dir() + QStringLiteral("/dtc/"); }

void override_configs_dir(const QString& dir) { g_configs_dir_override = dir; }
