// Comparing the installed and the offered software version, and the text of
// the question that offers the change.
#pragma once

#include <QString>
#include <QVariant>

// Pieces split at ".", each a decimal integer. A version that is not text or
// has a piece that is not an integer counts as 0.0.0 (so both count as equal).
// Lists compare from the left; a list that begins the other is the smaller
// ("1.2" < "1.2.0", "1.10" > "1.9"). Negative, zero or positive like strcmp.
int compare_versions(const QVariant& current_ver, const QVariant& new_ver);

// "  1. first\n  2. second" for a list, the value for any other non-empty
// value, "No changelog available." when absent or empty text.
QString change_log_text(const QVariant& msg_change);

// The "Update Available" question; a missing current version shows as "N/A".
QString update_question_text(const QVariant& current_ver, const QVariant& new_ver,
                             const QVariant& msg_change, const QString& action);

// A version or change-log value as the user reads it.
QString version_text(const QVariant& version);
