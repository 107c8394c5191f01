// What the panel says about the state of the parts around it, on the real
// programs: the broker, the CAN stand-in, obd-agent and ecu-sim, with the
// panel built in this process as diag-panel builds it and driven by a finger
// whose touches go through the X server (XTest), as the touch screen's are.
// Each scenario starts its own services; all run inside sandbox.sh (own
// loopback, /opt/quarn/configs) under xvfb-run.
#include <gtest/gtest.h>

#include <signal.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/paths.h"
#include "common/protocol.h"
#include "harness.h"
#include "panel/pages/dtc_inspection.h"
#include "panel/pages/dtctile.h"
#include "panel/pages/dynamicdtcpage.h"
#include "panel/pages/dynamiclivepage.h"
#include "panel/pages/live_trends.h"
#include "panel/pages/relay_outputs.h"
#include "panel/pages/settings_wait.h"
#include "panel/shell/panel_app.h"
#include "panel/widgets/ecu_indicator.h"
#include "panel/widgets/virtualkeyboard.h"
#include "product_steps.h"
#include "x_finger.h"

namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;

using namespace product_steps;

// Saving without a vehicle must end within this of the touch on Save.
constexpr std::chrono::milliseconds kSaveWithoutVehicle{15000};

const QString kUser = QStringLiteral("admin");
const QString kPassword = QStringLiteral("Quarn42");  // provisioned for these scenarios only


XFinger* g_finger = nullptr;  // made in main(), after the application

// The finger down and up on the widget (at its centre unless told), once the
// widget shows at that point: one just built takes its place first.
void tap(QWidget* widget, std::optional<QPoint> at = std::nullopt) {
  const QPoint point = at.value_or(widget->rect().center());
  EXPECT_TRUE(wait_until([&] {
    QWidget* window = widget->window();
    QWidget* hit = window->childAt(widget->mapTo(window, point));
    return widget->isVisible() && (hit == widget || widget->isAncestorOf(hit));
  }, kTapPlacementWait)) << "nothing to touch at the widget";
  EXPECT_TRUE(g_finger->tap(XFinger::at(widget, point))) << "the touch did not arrive";
}

json parsed(const std::string& text) { return json::parse(text, nullptr, false); }

std::string status_word(const json& packet) {
  if (!packet.is_object() || packet.value("TYP", -1) != protocol::TYP_OBD ||
      packet.value("CMD", -1) != protocol::CMD_STATUS)
    return "";
  const auto data = packet.find("DATA");
  if (data == packet.end() || !data->is_object() || !data->value("msg", json()).is_string()) return "";
  return (*data)["msg"].get<std::string>();
}

std::string command(int cmd) { return R"({"TYP": 1, "CMD": )" + std::to_string(cmd) + "}"; }

// Every look the indicator takes, in order, from the moment it is watched.
class IndicatorLooks : public QObject {
 public:
  explicit IndicatorLooks(QPushButton* indicator) : button(indicator) {
    looks.push_back(button->styleSheet());
    button->installEventFilter(this);
  }
  std::vector<QString> looks;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::StyleChange && looks.back() != button->styleSheet())
      looks.push_back(button->styleSheet());
    return false;
  }

 private:
  QPushButton* button;
};

class PanelStatus : public testing::Test {
 protected:
  void TearDown() override {
    if (HasFailure() && panel_)
      panel_->window.grab().save(QString::fromStdString(harness::scenario_dir() + "/screen.png"));
    panel_.reset();
    if (ecu_) ecu_->stop();
    agent_.stop();
    hub_.stop();
    broker_.stop();
  }

  // Broker, bus and agent as an installation has them; no vehicle yet.
  void start_services() {
    harness::install_factory_config();
    harness::remove_config_file("ecu_info.json");
    for (int chip : {4, 3, 0}) std::ofstream("/run/gpio-sim/gpiochip" + std::to_string(chip)).flush();
    ASSERT_TRUE(broker_.start());
    for (const char* topic : {protocol::TOPIC_UI_TO_APP, protocol::TOPIC_APP_TO_UI})
      probe_.subscribe(topic);
    ASSERT_TRUE(probe_.connect());
    ASSERT_TRUE(hub_.start() && hub_.wait_for_line("vcan-hub: serving can0"));
    ASSERT_NO_FATAL_FAILURE(start_agent());
  }
  void start_agent() {
    ASSERT_TRUE(agent_.start());
    ASSERT_TRUE(agent_.wait_for_line("INTR_MQTT_INFO : successfully Subscribed topics",
                                     kWait, agent_starts_ + 1));
    ++agent_starts_;
    ASSERT_TRUE(wait_until([] { return harness::read_config_file("ecu_info.json").has_value(); }));
  }
  void start_vehicle(const std::string& scenario) {
    ecu_ = std::make_unique<harness::process>(
        "ecu-sim", std::vector<std::string>{harness::program("ecu-sim"), scenario});
    ASSERT_TRUE(ecu_->start());
    ASSERT_TRUE(ecu_->wait_for_line("ecu-sim: ready on can0"));
  }
  void start_panel() {
    set_fi(0);
    forget_relay_outputs();
    panel_ = std::make_unique<PanelApp>();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel_->window));
    panel_->window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel_->window));
  }
  // The agent's first status closes the start-up wait on the home page.
  void panel_running() {
    ASSERT_TRUE(wait_until([&] { return panel_->flow.is_loading_closed() && current_page() == ui().page_2; },
                           kDetectionWait));
  }
  void provision_login() { product_steps::provision_login(kUser, kPassword, kWait); }

  // ---- what crossed the broker ----------------------------------------------

  size_t mark() { return probe_.messages().size(); }
  std::vector<std::string> sent_since(size_t from, const std::string& topic) {
    std::vector<std::string> out;
    const std::vector<harness::mqtt_message> all = probe_.messages();
    for (size_t i = from; i < all.size(); ++i)
      if (all[i].topic == topic) out.push_back(all[i].payload);
    return out;
  }
  std::vector<std::string> words_since(size_t from) {
    std::vector<std::string> out;
    for (const std::string& text : sent_since(from, protocol::TOPIC_APP_TO_UI))
      if (const std::string word = status_word(parsed(text)); !word.empty()) out.push_back(word);
    return out;
  }
  bool heard_since(size_t from, const std::string& word, int times = 1) {
    const std::vector<std::string> words = words_since(from);
    return std::count(words.begin(), words.end(), word) >= times;
  }

  // ---- the screen ------------------------------------------------------------

  MainForm& ui() { return panel_->ui; }
  QWidget* current_page() { return ui().stackedWidget->currentWidget(); }
  // A finger waits for the sidebar to take touches again (the panel locks it
  // while it refreshes after a vehicle is identified).
  void tap_row(int row) {
    QListWidget* list = ui().listWidget;
    ASSERT_TRUE(wait_until([&] { return ui().sidebar.sidebar_enabled; })) << "the sidebar stays locked";
    tap(list->viewport(), list->visualItemRect(list->item(row)).center());
  }
  QMessageBox* box_titled(const QString& title) {
    for (QMessageBox* box : panel_->window.findChildren<QMessageBox*>())
      if (box->isVisible() && box->windowTitle() == title) return box;
    return nullptr;
  }
  void type(const QString& text) {
    product_steps::type_on(ui().login.virtual_keyboard, text, [](QWidget* key) { tap(key); });
  }
  void log_in() {
    tap(ui().btnSetting);
    ASSERT_EQ(current_page(), ui().page_7);
    for (auto [field, text] : {std::pair{ui().ltdUsername, kUser}, std::pair{ui().ltdPassword, kPassword}}) {
      tap(field);
      ASSERT_TRUE(wait_until([&] { return ui().login.active_field == field; }));
      ASSERT_NO_FATAL_FAILURE(type(text));
    }
    tap(ui().btnlogin);
    ASSERT_TRUE(wait_until([&] { return current_page() == ui().page_6; }));
    ASSERT_TRUE(wait_until([&] { return ui().tblHome->rowCount() == 8 && ui().tblDtc->rowCount() == 3; }));
  }

  harness::broker broker_;
  harness::mqtt_probe probe_{"panel-status-probe"};
  harness::process hub_{"vcan-hub", {harness::program("vcan-hub"), "can0"}};
  harness::process agent_{"obd-agent",
                          {harness::program("obd-agent")},
                          {"LD_PRELOAD=" + harness::library("libvcan-preload.so") + ":" +
                           harness::library("libgpio-sim.so")}};
  std::unique_ptr<harness::process> ecu_;
  int agent_starts_ = 0;
  std::unique_ptr<PanelApp> panel_;
};

std::string scenario(const std::string& name) {
  return harness::source_path("tools/ecu-sim/scenarios/" + name);
}

// Save with no vehicle: the agent's reload finds none within a few seconds,
// and the saving wait ends then with its message, not after its 90 s.
TEST_F(PanelStatus, SaveWithoutAVehicleEndsWhenTheReloadFindsNone) {
  ASSERT_NO_FATAL_FAILURE(start_services());
  ASSERT_NO_FATAL_FAILURE(provision_login());
  ASSERT_NO_FATAL_FAILURE(start_panel());
  ASSERT_NO_FATAL_FAILURE(panel_running());
  ASSERT_NO_FATAL_FAILURE(log_in());
  const int loads = agent_.count_lines("=== CAN Config ===");
  const size_t from = mark();
  tap(ui().btnSave);
  const auto saved = std::chrono::steady_clock::now();
  ASSERT_TRUE(settings_wait().loading_active);
  ASSERT_TRUE(wait_until([&] { return box_titled("Settings Saved") != nullptr; }, kSaveWithoutVehicle))
      << "words since the save: " << testing::PrintToString(words_since(from));
  std::cout << "[ figure ] save without a vehicle ended "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - saved).count()
            << " ms after the touch on Save" << std::endl;
  EXPECT_EQ(box_titled("Settings Saved")->text(),
            "The settings were saved, but the vehicle was not found.\n"
            "Check the connection to the vehicle and the CAN settings.");
  EXPECT_FALSE(settings_wait().loading_active);
  EXPECT_TRUE(ui().page_6->isEnabled());
  EXPECT_TRUE(ui().sidebar.sidebar_enabled);
  // The wait ended on the reload's own detection.
  EXPECT_EQ(agent_.count_lines("=== CAN Config ==="), loads + 1);
  EXPECT_EQ(sent_since(from, protocol::TOPIC_UI_TO_APP).front(), command(protocol::CMD_RELOAD));
  tap(box_titled("Settings Saved")->button(QMessageBox::Ok));
}

// A vehicle joins: from the agent's "MODEDETECTED" on, through "GOTPID",
// "SAVSUC" and up to its first heartbeat, the indicator never shows red.
TEST_F(PanelStatus, IndicatorStaysGreenFromDetectionToTheFirstHeartbeat) {
  ASSERT_NO_FATAL_FAILURE(start_services());
  ASSERT_NO_FATAL_FAILURE(start_panel());
  ASSERT_NO_FATAL_FAILURE(panel_running());
  ASSERT_TRUE(wait_until([&] { return ui().btnIndicater->styleSheet() == NoECU; }));
  IndicatorLooks looks(ui().btnIndicater);
  const size_t from = mark();
  ASSERT_NO_FATAL_FAILURE(start_vehicle(scenario("demo.json")));
  ASSERT_TRUE(wait_until([&] { return heard_since(from, protocol::ST_SAVSUC); }, kDetectionWait))
      << testing::PrintToString(words_since(from));
  // The first heartbeat after SAVSUC, and the panel has handled it.
  ASSERT_TRUE(wait_until([&] {
    const std::vector<std::string> words = words_since(from);
    return std::find(std::find(words.begin(), words.end(), protocol::ST_SAVSUC), words.end(),
                     protocol::ST_ECU) != words.end();
  })) << testing::PrintToString(words_since(from));
  ASSERT_TRUE(wait_until([&] { return ui().btnIndicater->styleSheet() == onECU; }));
  const auto first_green = std::find(looks.looks.begin(), looks.looks.end(), onECU);
  ASSERT_NE(first_green, looks.looks.end());
  EXPECT_EQ(std::count(first_green, looks.looks.end(), NoECU), 0)
      << "the indicator went red after it turned green";
}

// The agent stopped and the broker stopped are two different messages.
TEST_F(PanelStatus, BrokerDownAndAgentDownAreToldApart) {
  ASSERT_NO_FATAL_FAILURE(start_services());
  ASSERT_NO_FATAL_FAILURE(start_panel());
  ASSERT_NO_FATAL_FAILURE(panel_running());
  tap_row(kLiveRow);
  ASSERT_EQ(current_page(), ui().page_3);
  DynamicLivePage* live = panel_->flow.live_page();

  agent_.stop();
  ASSERT_TRUE(wait_until([&] { return ui().btnIndicater->text() == kNotAnsweringText; }, 2 * kWait));
  EXPECT_EQ(live->notice_text(), "Diagnostic service not answering");

  ASSERT_NO_FATAL_FAILURE(start_agent());
  ASSERT_TRUE(wait_until([&] { return ui().btnIndicater->text().isEmpty(); }));

  broker_.stop();
  ASSERT_TRUE(wait_until([&] { return ui().btnIndicater->text() == kNoBrokerText; }));
  EXPECT_EQ(live->notice_text(), "No connection to the message broker");
  tap_row(kDtcRow);
  ASSERT_EQ(current_page(), ui().page_4);
  ASSERT_TRUE(panel_->flow.dtc_loader()->no_dtc_label);
  EXPECT_EQ(panel_->flow.dtc_loader()->no_dtc_label->text(), "No connection to the message broker");

  ASSERT_TRUE(broker_.start());
  EXPECT_TRUE(wait_until([&] { return ui().btnIndicater->text().isEmpty(); }, 2 * kWait));
}

// A recording needs a vehicle; a recordings folder that is a link is
// refused; leaving the live page ends a recording and says where it is.
TEST_F(PanelStatus, RecordingSaysWhyNotAndWhereItWent) {
  ASSERT_NO_FATAL_FAILURE(start_services());
  ASSERT_NO_FATAL_FAILURE(start_panel());
  ASSERT_NO_FATAL_FAILURE(panel_running());
  const QString recordings = QString::fromLatin1(paths::CONFIG_DIR) + "/recordings";
  auto files = [&] { return QDir(recordings).entryList(QDir::Files).size(); };

  tap_row(kLiveRow);
  DynamicLivePage* live = panel_->flow.live_page();
  ASSERT_TRUE(wait_until([&] { return live->notice_text() == product_steps::kAloneOnTheBus; }));
  tap(live->trends->record_button);
  EXPECT_EQ(live->trends->record_status->text(), "Not recording: " + product_steps::kAloneOnTheBus);
  EXPECT_FALSE(live->trends->recorder.recording());
  EXPECT_EQ(files(), 0);

  // The vehicle joins while the home page shows: in live mode the agent
  // looks for no vehicle (it answers "COMER" pass after pass).
  tap_row(kHomeRow);
  size_t from = mark();
  ASSERT_NO_FATAL_FAILURE(start_vehicle(scenario("demo.json")));
  ASSERT_TRUE(wait_until([&] { return heard_since(from, protocol::ST_SAVSUC); }, kDetectionWait));
  ASSERT_TRUE(wait_until([&] { return heard_since(from, protocol::ST_ECU); }));
  tap_row(kLiveRow);
  ASSERT_TRUE(wait_until([&] { return live->notice_text().isEmpty() && !live->live_data.contains("msg") &&
                                      !live->live_data.isEmpty(); }));

  // The folder is a link: refused, nothing written through it.
  QTemporaryDir elsewhere;
  ASSERT_TRUE(QFile::link(elsewhere.path(), recordings));
  tap(live->trends->record_button);
  EXPECT_EQ(live->trends->record_status->text(),
            "The recordings folder is a link, not a folder: not recording (" + recordings + ")");
  EXPECT_FALSE(live->trends->recorder.recording());
  EXPECT_TRUE(QDir(elsewhere.path()).entryList(QDir::Files).isEmpty());
  ASSERT_TRUE(QFile::remove(recordings));

  tap(live->trends->record_button);
  ASSERT_TRUE(live->trends->recorder.recording()) << live->trends->record_status->text().toStdString();
  const QString path = live->trends->recorder.path();
  ASSERT_TRUE(wait_until([&] { return live->trends->recorder.rows() >= 2; }));
  tap_row(kHomeRow);
  ASSERT_EQ(current_page(), ui().page_2);
  ASSERT_TRUE(wait_until([&] { return box_titled("Recording Ended") != nullptr; }));
  const QString text = box_titled("Recording Ended")->text();
  EXPECT_TRUE(text.startsWith("Recording ended as the live page was left. Saved ")) << text.toStdString();
  EXPECT_TRUE(text.endsWith(" rows to " + path)) << text.toStdString();
  EXPECT_FALSE(live->trends->recorder.recording());
  QFile csv(path);
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  EXPECT_GE(csv.readAll().count('\n'), 3);  // the header and the rows
  tap(box_titled("Recording Ended")->button(QMessageBox::Ok));
}

// The 29-bit vehicle answers neither Intake Pressure nor Control Module
// Voltage, both chosen in the factory settings: the live page names them.
TEST_F(PanelStatus, SensorsTheVehicleDoesNotAnswerAreNamed) {
  ASSERT_NO_FATAL_FAILURE(start_services());
  ASSERT_NO_FATAL_FAILURE(start_panel());
  ASSERT_NO_FATAL_FAILURE(panel_running());
  const size_t from = mark();
  ASSERT_NO_FATAL_FAILURE(start_vehicle(scenario("29-bit.json")));
  ASSERT_TRUE(wait_until([&] { return heard_since(from, protocol::ST_SAVSUC); }, kDetectionWait));
  ASSERT_TRUE(wait_until([&] { return panel_->flow.is_loading_closed(); }));
  tap_row(kLiveRow);
  ASSERT_EQ(current_page(), ui().page_3);
  DynamicLivePage* live = panel_->flow.live_page();
  EXPECT_EQ(live->left_out_text(),
            "Left out, not supported by this vehicle: Intake Pressure, Control Module Voltage");
  QLabel* line = ui().page_3->findChild<QLabel*>("left_out_sensors");
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(wait_until([&] { return line->isVisible(); }));
  QStringList names;
  for (const DynamicLivePage::ValueTile& tile : live->param_labels) names << tile.name;
  EXPECT_EQ(names, (QStringList{"ENGLD", "COLTMP", "ENGRPM", "SPD", "INTTMP", "THRTPS"}));
}

// kill -9 of the agent while it reads slow codes, started again: the panel
// sends its request again when the agent is back, and shows the codes.
TEST_F(PanelStatus, AgentKilledDuringACodeReadIsAskedAgain) {
  // Each kind of code is answered after "response pending" for about 2 s.
  json vehicle = parsed([] {
    std::ifstream file(scenario("demo.json"));
    return std::string(std::istreambuf_iterator<char>(file), {});
  }());
  ASSERT_TRUE(vehicle.is_object());
  for (json& ecu : vehicle["ecus"]) {
    ecu["pending"] = {{"03", 4}, {"07", 4}, {"0A", 4}};
    ecu["pending_ms"] = 500;
  }
  const std::string slow = harness::scenario_dir() + "/slow-codes.json";
  std::ofstream(slow) << vehicle.dump();

  ASSERT_NO_FATAL_FAILURE(start_services());
  ASSERT_NO_FATAL_FAILURE(start_vehicle(slow));
  ASSERT_NO_FATAL_FAILURE(start_panel());
  ASSERT_TRUE(wait_until([&] { return heard_since(0, protocol::ST_SAVSUC); }, kDetectionWait));
  ASSERT_TRUE(wait_until([&] { return heard_since(0, protocol::ST_ECU); }));
  ASSERT_NO_FATAL_FAILURE(panel_running());

  const size_t from = mark();
  const int reads_before = ecu_->count_lines("ecu-sim: request 7DF 01 03");
  tap_row(kDtcRow);
  DynamicDTCPage* dtc = panel_->flow.dtc_loader();
  ASSERT_TRUE(dtc->reading_codes());
  // The agent is reading: the vehicle has the request and answers "pending".
  // (the panel's event loop runs meanwhile: its request leaves on a timer)
  ASSERT_TRUE(wait_until([&] { return ecu_->count_lines("ecu-sim: request 7DF 01 03") > reads_before; }));
  ASSERT_EQ(kill(agent_.pid(), SIGKILL), 0);
  ASSERT_TRUE(agent_.wait_for_exit().has_value());
  const size_t killed = mark();
  ASSERT_NO_FATAL_FAILURE(start_agent());

  ASSERT_TRUE(wait_until([&] { return heard_since(killed, protocol::ST_SAVSUC); }, kDetectionWait))
      << testing::PrintToString(words_since(killed));
  ASSERT_TRUE(wait_until([&] { return !dtc->loading_active; }, DynamicDTCPage::kReadWaitMs * 1ms));
  const std::vector<std::string> asked = sent_since(from, protocol::TOPIC_UI_TO_APP);
  // Sent again once the agent was back (and once more if that met the agent
  // before it had found the ECU again).
  const auto reads = std::count(asked.begin(), asked.end(), command(protocol::CMD_READ_DTC));
  EXPECT_GE(reads, 2) << testing::PrintToString(asked);
  EXPECT_EQ(reads, 1 + dtc->inspection->read_resends()) << testing::PrintToString(asked);
  EXPECT_FALSE(dtc->no_dtc_label && dtc->no_dtc_label->text() == "No response from ECU");
  EXPECT_TRUE(dtc->dtc_data.contains("P0133")) << dtc->dtc_data.join(", ").toStdString();
  EXPECT_TRUE(wait_until([&] {
    for (DtcTile* tile : ui().page_4->findChildren<DtcTile*>())
      if (tile->isVisible() && tile->code == "P0133") return true;
    return false;
  }));
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  XFinger finger;
  if (!finger.ok()) {
    std::cerr << "no X display with XTest: run under xvfb-run with QT_QPA_PLATFORM=xcb" << std::endl;
    return 1;
  }
  g_finger = &finger;
  return RUN_ALL_TESTS();
}
