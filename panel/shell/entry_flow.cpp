#include "panel/shell/entry_flow.h"

#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <exception>

#include "common/paths.h"
#include "common/protocol.h"
#include "panel/base/console_log.h"
#include "panel/base/json_variant.h"
#include "panel/base/mqtt_publisher.h"
#include "panel/base/panel_json.h"
#include "panel/pages/dtc_inspection.h"
#include "panel/pages/dynamicdtcpage.h"
#include "panel/pages/dynamiclivepage.h"
#include "panel/pages/dynamicsensorloader.h"
#include "panel/pages/no_ecu_cause.h"
#include "panel/pages/relay_outputs.h"
#include "panel/pages/settings_page.h"
#include "panel/shell/command_notice.h"
#include "panel/shell/main_form.h"
#include "panel/shell/mqtt_bridge.h"
#include "panel/shell/sidebar_clicks.h"
#include "panel/shell/update_flow.h"
#include "panel/shell/vehicle_info.h"
#include "panel/widgets/ecu_indicator.h"
#include "panel/widgets/loadingwindow.h"
#include "panel/widgets/login.h"
#include "panel/widgets/notice_box.h"
#include "panel/widgets/sidebar_lock.h"

namespace {

constexpr int kOverlayWidth = 881;
constexpr int kOverlayHeight = 600;
constexpr int kHomePageIndex = 2;
const char* const kOverlayBackground = "rgba(26, 95, 199, 0)";  // fully transparent

// The status word of a packet: DATA.msg when DATA is an object holding a text msg.
std::optional<QString> status_word(const QVariantMap& data) {
  const QVariant body = data.value(QString::fromLatin1(protocol::KEY_DATA));
  if (body.typeId() != QMetaType::QVariantMap) return std::nullopt;
  const QVariant msg = body.toMap().value(QString::fromLatin1(protocol::KEY_MSG));
  if (msg.typeId() != QMetaType::QString) return std::nullopt;
  return msg.toString();
}

bool is_word(const std::optional<QString>& msg, const char* word) {
  return msg && *msg == QLatin1String(word);
}

bool has_value(const QVariantMap& data, const char* key, qint64 value) {
  return integer_member(data, QString::fromLatin1(key)) == value;
}

// A present DATA that is not an object makes the packet unusable.
bool has_unusable_body(const QVariantMap& data) {
  const auto found = data.constFind(QString::fromLatin1(protocol::KEY_DATA));
  return found != data.constEnd() && found->typeId() != QMetaType::QVariantMap;
}

}  // namespace

EntryFlow::EntryFlow(QWidget* main_window, MainForm* form, QObject* parent)
    : QObject(parent), window(main_window), ui(form), watch(this) {
  connect(&watch, &AgentWatch::went_silent, this, &EntryFlow::on_service_silent);
  connect(&watch, &AgentWatch::answering_again, this, &EntryFlow::on_service_back);
  // The agent sends no heartbeat while it reads or clears codes or sets the
  // bus up again after a save; those waits are bounded by their own countdowns.
  watch.set_expected_silence([this] {
    return (dtc && dtc->loading_active) || settings_wait().loading_active;
  });
}

EntryFlow::~EntryFlow() { delete loading_overlay.data(); }

LoadingWindow* EntryFlow::loading() const { return loading_overlay.data(); }

void EntryFlow::lock_for_start() {
  lock_sidebar(&ui->sidebar);
  loading_overlay = new LoadingWindow(nullptr, kOverlayWidth, kOverlayHeight,
                                      QString::fromLatin1(kOverlayBackground));
  loading_overlay->attach_to(ui->page);
  loading_overlay->set_message(QStringLiteral("Connecting to ECU...."));
  ui->stackedWidget->setCurrentWidget(ui->page);
  loading_overlay->show_page();
}

void EntryFlow::create_pages(MqttPublisher* client) {
  mqtt_thread = client;
  sensor_page = new DynamicSensorLoader(ui->page_2, QString::fromLatin1(paths::CONFIG_JSON), client);
  dtc = new DynamicDTCPage(ui->page_4, client, &ui->sidebar);
  live = new DynamicLivePage(ui->page_3, client);
  loading_closed = false;
}

void EntryFlow::connect_signals(MQTTBridge& bridge) {
  loading_closed = false;
  init_update_flow(window, ui, mqtt_thread);
  connect(&bridge, &MQTTBridge::ota_received, this, &on_ota_message);
  connect(&bridge, &MQTTBridge::message_received, this, &EntryFlow::on_first_mqtt);
  connect(&bridge, &MQTTBridge::link_ready, this, &EntryFlow::on_link_ready);
  connect(&bridge, &MQTTBridge::link_lost, this, [this] { watch.set_broker_link(false); });
  connect(ui->listWidget, &QListWidget::itemClicked, this, &EntryFlow::safe_item_click);
  connect(ui->btnSetting, &QPushButton::clicked, this, &EntryFlow::safe_setting_click);
  connect(ui->btnReload, &QPushButton::clicked, this, [this] {
    onReload(ui, mqtt_thread);
    send_owed_reload();
  });
  connect(ui->btnChkupdate, &QPushButton::clicked, this, [] { CheckForUpdate(); });
  connect(&login_signals(), &LoginSignals::accepted, this,
          [this] { open_settings_after_login(ui, mqtt_thread); });
  watch.start();
}

void EntryFlow::show_start_page() {
  ui->listWidget->setCurrentRow(0);
  ui->stackedWidget->setCurrentWidget(ui->page);
}

void EntryFlow::ENSettingFirst() {
  ui->btnSetting->setEnabled(true);
  Oflg = 0;
}

void EntryFlow::on_first_mqtt(const QVariant& data) {
  watch.note_message();
  if (Oflg) ENSettingFirst();
  // Plain text and raw bytes only count for the logo button.
  if (data.typeId() != QMetaType::QVariantMap) return;
  const QVariantMap packet = data.toMap();
  if (has_unusable_body(packet)) return;
  const std::optional<QString> msg = status_word(packet);
  note_no_ecu_cause(packet);
  const bool on_home_page = ui->stackedWidget->currentIndex() == kHomePageIndex;

  if (is_word(msg, protocol::ST_GOTECU)) {
    if (on_home_page) show_reconnect_overlay();
    return;
  }
  if (msg && has_value(packet, protocol::KEY_CMD, protocol::CMD_STATUS) && dtc)
    dtc->inspection->on_agent_status(*msg);
  if (is_word(msg, protocol::ST_MODEDETECTED)) {
    // The agent has found an ECU: the status words of its identification
    // that follow repaint the indicator, and must not paint it red.
    note_ecu_present();
    if (on_home_page) loading_overlay->set_message(QStringLiteral("Getting ECU Information..."));
    return;
  }
  if (is_word(msg, protocol::ST_GOTINFO)) {
    if (on_home_page) loading_overlay->set_message(QStringLiteral("Getting PID..."));
    return;
  }
  // The agent's heartbeat opens the sidebar, but not during a DTC read,
  // which holds it locked until its answer.
  const bool dtc_waiting = dtc && dtc->loading_active;
  if ((is_word(msg, protocol::ST_ECU) || is_word(msg, protocol::ST_NOECU)) && !dtc_waiting) {
    set_sidebar_rows_enabled(&ui->sidebar, true);
    ui->sidebar.sidebar_enabled = true;
  }
  if (!loading_closed) close_start_overlay();
  try {
    handle_mqtt_data(packet);
  } catch (const std::exception& error) {
    log_line(std::string("[Main] Error in handle_mqtt_data: ") + error.what());
  }
}

void EntryFlow::show_reconnect_overlay() {
  loading_overlay->attach_to(ui->page_2);
  loading_overlay->set_message(QStringLiteral("Connecting to ECU..."));
  loading_overlay->show_page();
  loading_closed = false;
  set_sidebar_rows_enabled(&ui->sidebar, false);
  ui->listWidget->viewport()->update();
  ui->btnSetting->setEnabled(false);
  ui->sidebar.sidebar_enabled = false;
}

void EntryFlow::close_start_overlay() {
  loading_overlay->hide_page();
  loading_overlay->detach();
  loading_closed = true;
  unlock_sidebar(&ui->sidebar);
  ui->stackedWidget->setCurrentWidget(ui->page_2);
  sensor_page->load_sensors();
  loadinfo(ui);
}

void EntryFlow::handle_mqtt_data(const QVariantMap& data) {
  const std::optional<QString> msg = status_word(data);
  // A command the agent did not take carries that command's CMD but is no
  // reply to it.
  if (tell_command_not_taken(window, data)) {
    if (const std::optional<qint64> cmd = integer_member(data, QString::fromLatin1(protocol::KEY_CMD)))
      dtc->on_command_not_taken(*cmd, command_notice_text(data));
    return;
  }
  if (is_word(msg, protocol::ST_DTC_CLEARED)) dtc->on_clear_result(true);
  if (is_word(msg, protocol::ST_SAVSUC)) {
    loading_overlay->hide_page();
    loading_overlay->detach();
    // A "SAVSUC" that comes during a DTC read (a reload's late one) leaves the
    // read's lock of the sidebar alone.
    if (!(dtc && dtc->loading_active)) {
      unlock_sidebar(&ui->sidebar);
      S_hide_loading(ui->page_6, &ui->sidebar);
    }
    note_ecu_present();
    on_ecu_identified(ui);
    send_owed_reload();
  }
  if (!has_value(data, protocol::KEY_TYP, protocol::TYP_OBD)) return;
  if (has_value(data, protocol::KEY_CMD, protocol::CMD_STATUS)) {
    tell_configuration_trouble(msg);
    // Before the repeat test below: the save counts repeated words.
    if (msg) on_agent_status_while_saving(*msg);
  }
  if (has_value(data, protocol::KEY_CMD, protocol::CMD_CLEAR_DTC) &&
      is_word(msg, protocol::ST_NORES)) {
    const QVariantMap body = data.value(QString::fromLatin1(protocol::KEY_DATA)).toMap();
    dtc->on_clear_result(false, integer_member(body, QString::fromLatin1(protocol::KEY_NRC)).value_or(0));
  }
  if (has_value(data, protocol::KEY_CMD, protocol::CMD_STATUS) && on_live_page() &&
      (is_word(msg, protocol::ST_ECU) || is_word(msg, protocol::ST_NOECU)))
    live->on_agent_status(*msg);
  if (has_value(data, protocol::KEY_CMD, protocol::CMD_STATUS))
    route_status_packet(data, msg);
  else if (has_value(data, protocol::KEY_CMD, protocol::CMD_READ_DTC)) {
    if (!dtc->inspection->hold_read_reply(data)) dtc->on_mqtt_response(data);
  }
  else if (has_value(data, protocol::KEY_CMD, protocol::CMD_LIVE))
    live->on_mqtt_response(data);
  else if (has_value(data, protocol::KEY_CMD, protocol::CMD_READINESS))
    dtc->inspection->on_readiness_reply(data);
  else if (has_value(data, protocol::KEY_CMD, protocol::CMD_FREEZE_FRAME))
    dtc->inspection->on_freeze_frame_reply(data);
}

void EntryFlow::route_status_packet(const QVariantMap& data, const std::optional<QString>& msg) {
  // The agent repeats its heartbeat every few seconds: repaint only on change.
  if (last_noecu_data == data) return;
  last_noecu_data = data;
  if (has_value(data, protocol::KEY_ERROR, 1) && is_word(msg, protocol::ST_NOECU)) {
    set_fi(1);
    FI = get_fi();
  } else if (has_value(data, protocol::KEY_ERROR, 0) && is_word(msg, protocol::ST_ECU)) {
    set_fi(0);
    FI = get_fi();
  }
  onNoECU(ui->btnIndicater, FI);
}

void EntryFlow::safe_item_click(QListWidgetItem* item) {
  if (!ui->sidebar.sidebar_enabled) {
    log_line("⏳ Sidebar disabled — waiting for first MQTT response.");
    return;
  }
  handle_list_item_click(ui, sensor_page, live, dtc, mqtt_thread, item);
}

void EntryFlow::safe_setting_click() {
  if (!ui->sidebar.sidebar_enabled) {
    log_line("⚙️ Settings disabled — waiting for ECU connection.");
    return;
  }
  onbtnclicked(ui, mqtt_thread);
}

bool EntryFlow::on_live_page() const {
  return loading_closed && ui->stackedWidget->currentWidget() == ui->page_3;
}

void EntryFlow::note_ecu_present() {
  set_fi(0);
  FI = get_fi();
  onNoECU(ui->btnIndicater, FI);
  // A "NOECU" equal to the last one routed is news now.
  last_noecu_data.reset();
}

void EntryFlow::on_service_silent() {
  if (service_silence() == ServiceSilence::broker)
    show_no_broker(ui->btnIndicater);
  else
    show_not_answering(ui->btnIndicater);
  // The next status repaints the indicator, even one equal to the last.
  last_noecu_data.reset();
  if (dtc) dtc->set_service_answering(false);
  if (sensor_page) sensor_page->set_switches_enabled(false);
  if (live && on_live_page()) live->on_service_silent();
}

void EntryFlow::on_service_back() {
  onNoECU(ui->btnIndicater, FI);
  if (dtc) dtc->set_service_answering(true);
  if (sensor_page) sensor_page->set_switches_enabled(true);
  // A restarted agent starts with every relay off: give it back the states
  // the switches show.
  if (mqtt_thread && !relay_outputs_sent().empty())
    mqtt_thread->publish(protocol::TOPIC_UI_TO_APP, relay_packet_text(relay_outputs_sent()));
  if (live && on_live_page()) {
    live->show_notice(QString());
    live->request_live_data();
  }
}

void EntryFlow::on_link_ready() {
  watch.set_broker_link(true);
  // The start-up refresh may have changed the sensor set before any link.
  send_owed_reload();
  // A reply sent while the link was down is lost: a waiting read asks again.
  if (dtc) dtc->inspection->on_link_ready();
  // Every connection sends the agent to idle: the live page asks again.
  if (live && on_live_page()) live->request_live_data();
}

void EntryFlow::send_owed_reload() {
  if (!mqtt_thread || !take_agent_reload_owed()) return;
  log_line("[Main] Live sensors changed with the ECU's PIDs: the agent reloads config.json");
  mqtt_thread->publish(protocol::TOPIC_UI_TO_APP,
                       panel_command_text(protocol::TYP_OBD, protocol::CMD_RELOAD));
}

void EntryFlow::tell_configuration_trouble(const std::optional<QString>& msg) {
  // The agent repeats the word until it has a usable file: one box per run.
  const bool trouble = is_word(msg, protocol::ST_WRNGCFG);
  if (trouble && !configuration_trouble_told)
    show_notice_box(window, QStringLiteral("Configuration Error"),
                    QStringLiteral("The configuration file could not be used.\n"
                                   "A broken file is replaced by the factory settings: "
                                   "check the settings and save them again."));
  configuration_trouble_told = trouble;
}
