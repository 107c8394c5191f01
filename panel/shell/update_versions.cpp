#include "panel/shell/update_versions.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace {

// Digits without leading zeros, so that numbers of any length compare exactly.
using VersionPieces = std::vector<QString>;

std::optional<VersionPieces> version_pieces(const QVariant& version) {
  if (version.typeId() != QMetaType::QString) return std::nullopt;
  VersionPieces pieces;
  for (const QString& piece : version.toString().split(QLatin1Char('.'))) {
    if (piece.isEmpty()) return std::nullopt;
    for (QChar c : piece)
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    QString digits = piece;
    while (digits.size() > 1 && digits.front() == QLatin1Char('0')) digits.remove(0, 1);
    pieces.push_back(digits);
  }
  return pieces;
}

int compare_piece(const QString& a, const QString& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return QString::compare(a, b);
}

const VersionPieces kZeroVersion = {"0", "0", "0"};

}  // namespace

QString version_text(const QVariant& version) {
  if (!version.isValid()) return QStringLiteral("N/A");
  return version.toString();
}

int compare_versions(const QVariant& current_ver, const QVariant& new_ver) {
  std::optional<VersionPieces> current = version_pieces(current_ver);
  std::optional<VersionPieces> offered = version_pieces(new_ver);
  if (!current || !offered) current = offered = kZeroVersion;
  const size_t common = std::min(current->size(), offered->size());
  for (size_t i = 0; i < common; ++i)
    if (const int order = compare_piece((*current)[i], (*offered)[i])) return order < 0 ? -1 : 1;
  if (current->size() == offered->size()) return 0;
  return current->size() < offered->size() ? -1 : 1;
}

QString change_log_text(const QVariant& msg_change) {
  if (msg_change.typeId() == QMetaType::QVariantList) {
    QStringList lines;
    const QVariantList entries = msg_change.toList();
    for (qsizetype i = 0; i < entries.size(); ++i)
      lines << QStringLiteral("  %1. %2").arg(i + 1).arg(entries[i].toString());
    return lines.join(QLatin1Char('\n'));
  }
  const QString text = msg_change.isValid() ? msg_change.toString() : QString();
  return text.isEmpty() ? QStringLiteral("No changelog available.") : text;
}

QString update_question_text(const QVariant& current_ver, const QVariant& new_ver,
                             const QVariant& msg_change, const QString& action) {
  return QStringList{QStringLiteral("Current Version : ") + version_text(current_ver),
                     QStringLiteral("New Version     : ") + version_text(new_ver),
                     QString(),
                     QStringLiteral("What's New:"),
                     change_log_text(msg_change),
                     QString(),
                     QStringLiteral("Do you want to ") + action + QStringLiteral("?")}
      .join(QLatin1Char('\n'));
}
