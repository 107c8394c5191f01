// Where the pages find config.json and the DTC documents. Production always
// uses /opt/quarn/configs; tests point the pages at a private folder.
#pragma once

#include <QString>

QString configs_dir();
QString config_json_path();
QString dtc_documents_dir();

// For tests only: an empty text restores the installation folder.
void override_configs_dir(const QString& dir);
