// The settings-style wait: an overlay with a seconds countdown, one at a time
// for every page that uses it (settings save and Reload, the update flow).
#pragma once

#include <QPointer>
#include <QString>

class LoadingWindow;
class QTimer;
class QWidget;
struct Sidebar;

// Starts the one wait on `page`, ending the one running anywhere else; locks
// the sidebar and the logo button, disables `page`, and ends by itself after
// `timeout` ms (0: at the next pass of the event loop). A wait that ends by
// its time-out and has a `timeout_text` tells the user so in a box.
void S_show_loading(QWidget* page, Sidebar* sidebar,
                    const QString& message = QStringLiteral("Saving settings..."),
                    int timeout = 12000, const QString& timeout_title = QString(),
                    const QString& timeout_text = QString());
// Ends the running wait and unlocks the sidebar.
void S_hide_loading(QWidget* page, Sidebar* sidebar, bool from_timer = false);
// Ends the running wait now as its time-out would, with its box: what the
// wait was for is known to have failed already.
void S_end_loading_now();

// What the running wait consists of; all empty and false when none runs.
struct SettingsWait {
  QPointer<LoadingWindow> loading_overlay;
  bool loading_active = false;
  QPointer<QTimer> _countdown_timer;  // 1 s repeating
  QPointer<QTimer> _loading_timer;    // single shot, ends the wait
  QPointer<QWidget> wait_page;        // the page the overlay covers
};
const SettingsWait& settings_wait();
