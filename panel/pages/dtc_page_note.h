// A short line on the DTC page, above its tiles, for what the tiles and the
// centred message cannot say: a list the agent had to cut, and why an ECU
// refused a clear, with what to do.
#pragma once

#include <QString>

class QWidget;

// The note's object name on the page, so that it is found again (and by tests).
inline constexpr const char* DTC_PAGE_NOTE_NAME = "dtc_page_note";

// Shows `text` in the note line of the DTC page (made on first use, second
// in the page's column, below its first row); an empty text hides it.
void show_dtc_page_note(QWidget* dtc_page, const QString& text);
// "List incomplete: ..." for a reply that lacks `left_out` codes; empty for 0.
QString left_out_note(qint64 left_out);
// What an ECU's refusal of a clear (its negative response code) means and
// what the user does about it.
QString clear_refusal_note(qint64 refusal_code);
