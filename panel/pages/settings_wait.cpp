#include "panel/pages/settings_wait.h"

#include <QListWidget>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <exception>
#include <functional>
#include <memory>

#include "panel/base/console_log.h"
#include "panel/widgets/loadingwindow.h"
#include "panel/widgets/notice_box.h"
#include "panel/widgets/sidebar_lock.h"

namespace {

constexpr int kOverlayWidth = 881;
constexpr int kOverlayHeight = 600;
constexpr int kReshowDelayMs = 100;     // shows the overlay again once the page has settled
constexpr int kCountdownTickMs = 1000;  // one tick per second of the countdown
const char* const kOverlayBackground = "rgba(26, 95, 199, 0)";  // fully transparent

SettingsWait wait_state;
// What the end timer of the running wait does; empty when none runs.
std::function<void()> wait_end_action;

void lock_for_wait(Sidebar* sidebar) {
  set_sidebar_rows_enabled(sidebar, false);
  sidebar->listWidget->setEnabled(false);
  sidebar->sidebar_enabled = false;
  sidebar->btnSetting->setEnabled(false);
  sidebar->btnSetting->blockSignals(true);  // touches on the logo are dropped
}

void unlock_after_wait(Sidebar* sidebar) {
  set_sidebar_rows_enabled(sidebar, true);
  sidebar->listWidget->setEnabled(true);
  sidebar->btnSetting->setEnabled(true);
  sidebar->btnSetting->blockSignals(false);
  sidebar->sidebar_enabled = true;
}

void drop_overlay() {
  if (LoadingWindow* overlay = wait_state.loading_overlay.data()) {
    overlay->hide_page();
    overlay->detach();
    overlay->deleteLater();
  }
  wait_state.loading_overlay = nullptr;
}

void stop_timer(QPointer<QTimer>& timer) {
  if (QTimer* running = timer.data()) {
    running->stop();
    running->deleteLater();
  }
  timer = nullptr;
}

void end_previous_wait() {
  // A page left behind by a replaced wait would otherwise stay disabled.
  if (QWidget* waited_on = wait_state.wait_page.data()) waited_on->setEnabled(true);
  try {
    drop_overlay();
  } catch (const std::exception& error) {
    log_line(std::string("[SettingsPage] ⚠️ Cleanup of old loader failed: ") + error.what());
  }
  stop_timer(wait_state._countdown_timer);
  stop_timer(wait_state._loading_timer);
}

QString countdown_text(const QString& message, int seconds) {
  return QStringLiteral("%1 (%2s)").arg(message).arg(seconds, 2, 10, QLatin1Char('0'));
}

void start_countdown(QWidget* page, const QString& message, int timeout) {
  auto* timer = new QTimer(page);
  // Precise, as the end timer: the last tick ("00s") then comes before the
  // end of the wait instead of a coarse timer's second too late.
  timer->setTimerType(Qt::PreciseTimer);
  timer->setInterval(kCountdownTickMs);
  auto remaining = std::make_shared<int>(timeout / 1000);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, remaining, message] {
    --*remaining;
    LoadingWindow* overlay = wait_state.loading_overlay.data();
    if (*remaining >= 0 && overlay) {
      overlay->set_message(countdown_text(message, *remaining));
      // The wait ends right after "00s": draw it now, not in a later pass.
      if (*remaining == 0) overlay->label->repaint();
    } else {
      timer->stop();
      timer->deleteLater();
    }
  });
  wait_state._countdown_timer = timer;
  timer->start();
}

void start_end_timer(QWidget* page, Sidebar* sidebar, int timeout, const QString& title,
                     const QString& text) {
  auto* timer = new QTimer(page);
  timer->setTimerType(Qt::PreciseTimer);
  timer->setSingleShot(true);
  QPointer<QWidget> waited_on = page;
  wait_end_action = [waited_on, sidebar, title, text] {
    if (!waited_on) return;
    S_hide_loading(waited_on, sidebar, true);
    if (!text.isEmpty()) show_notice_box(waited_on, title, text);
  };
  QObject::connect(timer, &QTimer::timeout, page, [] { S_end_loading_now(); });
  wait_state._loading_timer = timer;
  timer->start(timeout);
}

// The wait may run on another page than the one that ends it (the agent's
// "SAVSUC" ends any wait): neither page must stay disabled.
void enable_pages(QWidget* page) {
  page->setEnabled(true);
  if (QWidget* waited_on = wait_state.wait_page.data()) waited_on->setEnabled(true);
  wait_state.wait_page = nullptr;
}

}  // namespace

const SettingsWait& settings_wait() { return wait_state; }

void S_show_loading(QWidget* page, Sidebar* sidebar, const QString& message, int timeout,
                    const QString& timeout_title, const QString& timeout_text) {
  lock_for_wait(sidebar);
  try {
    end_previous_wait();
    auto* overlay = new LoadingWindow(nullptr, kOverlayWidth, kOverlayHeight,
                                      QString::fromLatin1(kOverlayBackground));
    overlay->attach_to(page);
    overlay->set_message(message + QStringLiteral(" (s)"));
    wait_state.loading_overlay = overlay;
    wait_state.wait_page = page;
    QTimer::singleShot(kReshowDelayMs, page, [] {
      if (LoadingWindow* current = wait_state.loading_overlay.data()) current->show_page();
    });
    wait_state.loading_active = true;
    page->setEnabled(false);
    log_line(("[SettingsPage] 🔄 Loading started: '" + message + "'").toStdString());
    start_countdown(page, message, timeout);
    start_end_timer(page, sidebar, timeout, timeout_title, timeout_text);
  } catch (const std::exception& error) {
    log_line(std::string("[SettingsPage] ❌ Failed to start loading: ") + error.what());
  }
}

void S_end_loading_now() {
  if (!wait_state.loading_active || !wait_end_action) return;
  // The action ends this wait, which drops it.
  const std::function<void()> action = wait_end_action;
  action();
}

void S_hide_loading(QWidget* page, Sidebar* sidebar, bool from_timer) {
  log_debug_line("HIDE LOADING ====>");
  wait_end_action = nullptr;
  unlock_after_wait(sidebar);
  try {
    stop_timer(wait_state._loading_timer);
    try {
      drop_overlay();
    } catch (const std::exception& error) {
      log_line(std::string("[SettingsPage] ⚠️ Error hiding loader: ") + error.what());
      wait_state.loading_overlay = nullptr;
    }
    wait_state.loading_active = false;
    enable_pages(page);
  } catch (const std::exception& error) {
    log_line(std::string("[SettingsPage] ❌ Failed to hide loading: ") + error.what());
    wait_state.loading_overlay = nullptr;
    wait_state.loading_active = false;
    enable_pages(page);
  }
  log_line(from_timer ? "[SettingsPage] ⏱ Auto-hidden after timeout."
                      : "[SettingsPage] ✅ Loading animation stopped manually.");
}
