#include "panel/pages/document_path.h"

// Codes are the letter and four characters the agent reports, or "Wire";
// the bound only keeps a hostile text from growing the path.
static constexpr int MAX_CODE_LENGTH = 32;

bool is_safe_engine_type(const QString& engine_type) {
  return !engine_type.isEmpty() && !engine_type.contains(QLatin1Char('/')) &&
         !engine_type.contains(QLatin1String("..")) && !engine_type.contains(QChar(0));
}

bool is_safe_document_code(const QString& code) {
  if (code.isEmpty() || code.size() > MAX_CODE_LENGTH) return false;
  for (QChar c : code) {
    const char16_t u = c.unicode();
    const bool ascii_alnum = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') ||
                             (u >= u'a' && u <= u'z');
    if (!ascii_alnum) return false;
  }
  return true;
}

QString dtc_document_path(const QString& documents_dir, const QString& engine_type,
                          const QString& code) {
  if (!is_safe_engine_type(engine_type) || !is_safe_document_code(code)) return {};
  return documents_dir + engine_type + QLatin1Char('/') + code + QStringLiteral(".pdf");
}
