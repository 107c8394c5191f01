#include "panel/shell/sidebar_clicks.h"

#include <QListWidget>
#include <QStackedWidget>

#include "common/paths.h"
#include "common/protocol.h"
#include "panel/base/mqtt_publisher.h"
#include "panel/base/panel_json.h"
#include "panel/pages/dynamicdtcpage.h"
#include "panel/pages/dynamiclivepage.h"
#include "panel/pages/dynamicsensorloader.h"
#include "panel/pages/settings_page.h"
#include "panel/shell/vehicle_info.h"
#include "panel/widgets/login.h"
#include "panel/widgets/ui_form.h"

namespace {

enum SidebarRow { kHomeRow = 0, kLiveRow = 1, kDtcRow = 2, kInfoRow = 3 };

void send_command(MqttPublisher* mqtt_thread, int cmd) {
  mqtt_thread->publish(protocol::TOPIC_UI_TO_APP, panel_command_text(protocol::TYP_OBD, cmd));
}

}  // namespace

void handle_list_item_click(Ui_Form* ui, DynamicSensorLoader* sensor_loader,
                            DynamicLivePage* live_page, DynamicDTCPage* dtc_loader,
                            MqttPublisher* mqtt_thread, QListWidgetItem* item) {
  switch (ui->listWidget->row(item)) {
    case kHomeRow:
      sensor_loader->load_sensors();
      ui->stackedWidget->setCurrentWidget(ui->page_2);
      break;
    case kLiveRow:
      live_page->load_live_sensors();
      ui->stackedWidget->setCurrentWidget(ui->page_3);
      break;
    case kDtcRow:
      dtc_loader->load_dtc_info(0);
      ui->stackedWidget->setCurrentWidget(ui->page_4);
      break;
    case kInfoRow:
      send_command(mqtt_thread, protocol::CMD_IDLE);
      send_command(mqtt_thread, protocol::CMD_INFO_IDLE);
      loadinfo(ui);
      ui->stackedWidget->setCurrentWidget(ui->page_5);
      break;
    default:
      break;
  }
}

void onbtnclicked(Ui_Form* ui, MqttPublisher* mqtt_thread) {
  send_command(mqtt_thread, protocol::CMD_IDLE);
  ui->stackedWidget->setCurrentWidget(ui->page_7);
  validateLogin(ui, QString::fromLatin1(paths::LOGIN_JSON), ui->stackedWidget->window());
}

void open_settings_after_login(Ui_Form* ui, MqttPublisher* mqtt_thread) {
  send_command(mqtt_thread, protocol::CMD_IDLE);
  send_command(mqtt_thread, protocol::CMD_LOGIN_IDLE);
  if (setup_settings_page(ui, QString::fromLatin1(paths::CONFIG_JSON), mqtt_thread))
    ui->stackedWidget->setCurrentWidget(ui->page_6);
}
