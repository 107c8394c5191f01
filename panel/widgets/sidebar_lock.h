// The parts of the sidebar lock: the rows' enabled flags, the form's
// sidebar_enabled flag and the logo button. listWidget itself belongs to the
// pages that lock the whole list.
#pragma once

struct Ui_Form;

// Sets or clears Qt::ItemIsEnabled on every row.
void set_sidebar_rows_enabled(Ui_Form* ui, bool enabled);

// Rows, logo button and sidebar_enabled together.
void lock_sidebar(Ui_Form* ui);
void unlock_sidebar(Ui_Form* ui);
