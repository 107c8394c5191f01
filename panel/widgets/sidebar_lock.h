// The parts of the sidebar lock: the rows' enabled flags, the form's
// sidebar_enabled flag and the logo button. listWidget itself belongs to the
// pages that lock the whole list.
#pragma once

class QListWidget;
class QPushButton;

// The window's one sidebar: the shell owns it, pages lock it while they wait.
struct Sidebar {
  QListWidget* listWidget = nullptr;
  QPushButton* btnSetting = nullptr;  // the logo button
  bool sidebar_enabled = false;       // sidebar and logo button accept clicks
};

// Sets or clears Qt::ItemIsEnabled on every row.
void set_sidebar_rows_enabled(Sidebar* sidebar, bool enabled);

// Rows, logo button and sidebar_enabled together.
void lock_sidebar(Sidebar* sidebar);
void unlock_sidebar(Sidebar* sidebar);
