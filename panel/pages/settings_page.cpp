#include "panel/pages/settings_page.h"

#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include "panel/base/console_log.h"
#include "panel/base/json_file.h"
#include "panel/pages/settings_table_parts.h"
#include "panel/widgets/form_styles.h"
#include "panel/widgets/sidebar_lock.h"

namespace {

constexpr int kBuildStepMs = 50;  // lets the page show before each table build
// Marks Save as connected on the form, so later logins add no second connection.
const char* const kSaveConnectedMark = "save_connected";

const QString& DEFAULT_SIDEBAR_QSS = kSidebarStyle;

void schedule_table_builds(SettingsForm* ui, const nlohmann::ordered_json& document) {
  QWidget* context = ui->page_6;
  QTimer::singleShot(1 * kBuildStepMs, context, [ui] { load_can_settings(ui); });
  QTimer::singleShot(2 * kBuildStepMs, context, [ui] { load_dtc_settings(ui); });
  QTimer::singleShot(3 * kBuildStepMs, context,
                     [ui, document] { Rload_live_settings(ui, document); });
  QTimer::singleShot(4 * kBuildStepMs, context,
                     [ui, document] { load_home_settings(ui, document); });
}

void connect_save_once(SettingsForm* ui, MqttPublisher* mqtt_thread) {
  if (ui->btnSave->property(kSaveConnectedMark).toBool()) return;
  QObject::connect(ui->btnSave, &QPushButton::released, ui->btnSave,
                   [ui, mqtt_thread] { save_all_settings(ui, mqtt_thread); });
  ui->btnSave->setProperty(kSaveConnectedMark, true);
}

}  // namespace

bool setup_settings_page(SettingsForm* ui, const QString& config_path, MqttPublisher* mqtt_thread) {
  const auto document = read_json_file(config_path.toStdString(), "setup_settings_page");
  if (!document) return false;
  ui->sidebar->listWidget->setStyleSheet(DEFAULT_SIDEBAR_QSS);
  ui->sidebar->listWidget->clearSelection();
  log_debug_line("---------- I am here (setup_settings_page)----------");
  schedule_table_builds(ui, *document);
  connect_save_once(ui, mqtt_thread);
  enable_kinetic_scrolling(ui->scrollArea->viewport(), {.deceleration_factor = 0.05,
                                                        .maximum_velocity = 0.6,
                                                        .flick_speedup_factor = 1.2});
  return true;
}
