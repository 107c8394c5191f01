// Path of a DTC document: <documents dir><engine type>/<code>.pdf.
// Both parts come from outside (config.json and the agent), so only names
// that cannot leave the documents folder are accepted.
#pragma once

#include <QString>

bool is_safe_engine_type(const QString& engine_type);
bool is_safe_document_code(const QString& code);

// Empty when either part is refused.
QString dtc_document_path(const QString& documents_dir, const QString& engine_type,
                          const QString& code);
