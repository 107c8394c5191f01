// The whole product, from start-up to the update check: the real broker, the
// CAN stand-in with the demo vehicle, obd-agent on the CAN and GPIO
// stand-ins, the update service's stand-in, and the panel built in this
// process exactly as diag-panel builds it, on a virtual display. The panel is
// driven by touches only; every step asserts what crossed the broker, what
// the agent did (relay lines, log, config.json) and what the screen shows.
//
// Runs inside sandbox.sh (own loopback, /opt/quarn/configs, /run/gpio-sim)
// under xvfb-run, from the build's bin/ folder where the panel's icons are.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPointingDevice>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/paths.h"
#include "common/protocol.h"
#include "harness.h"
#include "panel/pages/dtctile.h"
#include "panel/pages/dynamicdtcpage.h"
#include "panel/pages/dynamiclivepage.h"
#include "panel/pages/relay_outputs.h"
#include "panel/pages/settings_wait.h"
#include "panel/shell/panel_app.h"
#include "panel/widgets/ecu_indicator.h"
#include "panel/widgets/loadingwindow.h"
#include "panel/widgets/togglebutton.h"
#include "panel/widgets/virtualkeyboard.h"
#include "product_steps.h"

namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;

using namespace product_steps;

constexpr int kHeartbeatsToSeeIdle = 2;

const QString kUser = QStringLiteral("admin");
const QString kPassword = QStringLiteral("Quarn#42");  // provisioned for this scenario only
const std::string kVin = "1HGCM82633A004352";          // the demo vehicle's
const char* const kGpioSetUp = "DO_INFO: GPIO initialized, all 12 relays set HIGH.";
const char* const kConfigLoaded = "=== CAN Config ===";

constexpr int kSpeedRow = 5;  // SPD in the factory live_page list
// The agent's heartbeat every 4 s, and the panel's watch gives up after 10 s.
constexpr std::chrono::milliseconds kNotAnsweringWait{15000};

// Pumps the panel's event loop until `done` holds; false once `bound` passes.

// One finger down and up on `widget` (at its centre unless told), as the
// touch screen delivers it; Qt turns the unhandled touch into the mouse
// press and release that the panel's widgets act on.
void tap(QWidget* widget, std::optional<QPoint> at = std::nullopt) {
  static QPointingDevice* const screen = QTest::createTouchDevice();
  const QPoint point = at.value_or(widget->rect().center());
  // A finger touches what the screen shows: a widget that was just built or
  // resized is there once the pending layouts have run.
  wait_until([&] {
    QWidget* window = widget->window();
    QWidget* hit = window->childAt(widget->mapTo(window, point));
    return hit == widget || widget->isAncestorOf(hit);
  }, kTapPlacementWait);
  QTest::touchEvent(widget->window(), screen).press(0, point, widget);
  QTest::touchEvent(widget->window(), screen).release(0, point, widget);
}

QString without_mnemonic(QString text) { return text.remove(QLatin1Char('&')); }

struct SeenDialog {
  QString title;
  QString text;  // message boxes only
};

// Every modal window the panel opens, seen from inside its own event loop.
// A message box is answered by a touch on the button queued for its title,
// else on its default button (the step's assertions then catch the surprise);
// other dialogs are recorded with every value their progress bar takes.
class DialogWatch {
 public:
  DialogWatch() {
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [this] { look(); });
    poll.start();
  }
  void answer(const QString& title, const QString& button) { answers.emplace_back(title, button); }

  std::vector<SeenDialog> seen;
  std::vector<int> progress;

 private:
  void look() {
    if (answering && answering->isVisible() && ++polls_since_answer > kPollsBeforeClick) {
      ADD_FAILURE() << "a touch did not answer '" << answering->windowTitle().toStdString() << "'";
      answering->defaultButton() ? answering->defaultButton()->click() : answering->reject();
      answering = nullptr;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal->property("watched").toBool()) return;
    modal->setProperty("watched", true);
    auto* box = qobject_cast<QMessageBox*>(modal);
    seen.push_back({modal->windowTitle(), box ? box->text() : QString()});
    if (!box) {
      if (auto* bar = modal->findChild<QProgressBar*>())
        QObject::connect(bar, &QProgressBar::valueChanged, bar,
                         [this](int value) { progress.push_back(value); });
      return;
    }
    QAbstractButton* choice = box->defaultButton();
    for (auto it = answers.begin(); it != answers.end(); ++it) {
      if (it->first != box->windowTitle()) continue;
      for (QAbstractButton* button : box->buttons())
        if (without_mnemonic(button->text()) == it->second) choice = button;
      answers.erase(it);
      break;
    }
    if (!choice) choice = box->buttons().value(0);
    answering = box;
    polls_since_answer = 0;
    QTimer::singleShot(0, choice, [choice] { tap(choice); });
  }

  static constexpr int kPollsBeforeClick = 300;
  QTimer poll;
  std::vector<std::pair<QString, QString>> answers;
  QPointer<QMessageBox> answering;
  int polls_since_answer = 0;
};

// Board wiring: relay number -> (chip, line offset).
const std::map<int, std::pair<int, int>> kRelayLines = {
    {0, {4, 10}}, {1, {4, 11}}, {2, {3, 31}}, {3, {4, 0}},  {4, {3, 27}},  {5, {3, 26}},
    {6, {4, 14}}, {7, {3, 25}}, {8, {4, 13}}, {9, {0, 20}}, {10, {0, 21}}, {11, {0, 13}}};

std::string chip_path(int chip) { return "/run/gpio-sim/gpiochip" + std::to_string(chip); }

// The relays switched on (line driven low) as the GPIO stand-in's chip files show them.
std::set<int> relays_on() {
  std::set<int> on;
  for (const auto& [relay, line] : kRelayLines) {
    std::ifstream chip(chip_path(line.first));
    std::string consumer;
    std::getline(chip, consumer);
    for (int offset = 0, level = 0; chip >> offset >> level;)
      if (offset == line.second && level == 0) on.insert(relay);
  }
  return on;
}
std::set<int> relays(int first, int last) {
  std::set<int> out;
  for (int relay = first; relay <= last; ++relay) out.insert(relay);
  return out;
}

// The panel's packets, in its compact text form.
std::string command(int cmd) { return R"({"TYP": 1, "CMD": )" + std::to_string(cmd) + "}"; }
std::string relay_packet(const std::vector<int>& states) {
  std::string members;
  for (size_t i = 0; i < states.size(); ++i)
    members += (i ? ", " : "") + ("\"DO" + std::to_string(i) + "\": ") + std::to_string(states[i]);
  return R"({"TYP": 2, "CMD": 1, "DATA": {"method": "status", "params": {"msgid": "do_val", "DO": {)" +
         members + "}}}}";
}
std::string update_command(int cmd, const std::string& msg) {
  return R"({"TYP": 4, "CMD": )" + std::to_string(cmd) + R"(, "MSG": ")" + msg + "\"}";
}

json parsed(const std::string& text) { return json::parse(text, nullptr, false); }

// A packet of the agent with TYP 1 and this CMD.
bool is_reply(const json& packet, int cmd) {
  return packet.is_object() && packet.value("TYP", -1) == protocol::TYP_OBD &&
         packet.value("CMD", -1) == cmd;
}
std::string status_word(const json& packet) {
  if (!is_reply(packet, protocol::CMD_STATUS)) return "";
  const auto data = packet.find("DATA");
  if (data == packet.end() || !data->is_object() || !data->value("msg", json()).is_string())
    return "";
  return (*data)["msg"].get<std::string>();
}

QString plain(const QString& rich_text) {
  return QTextDocumentFragment::fromHtml(rich_text).toPlainText();
}

class WholeProduct : public testing::Test {
 protected:
  void TearDown() override {
    if (HasFailure() && panel_)
      panel_->window.grab().save(QString::fromStdString(harness::scenario_dir() + "/screen.png"));
    panel_.reset();
  }

  // ---- what crossed the broker --------------------------------------------

  size_t mark() { return probe_.messages().size(); }
  std::vector<std::string> sent_since(size_t from, const std::string& topic) {
    std::vector<std::string> out;
    const std::vector<harness::mqtt_message> all = probe_.messages();
    for (size_t i = from; i < all.size(); ++i)
      if (all[i].topic == topic) out.push_back(all[i].payload);
    return out;
  }
  // Waits until at least n messages on topic arrived since from; all of them.
  std::vector<std::string> wait_for_sent(size_t from, const std::string& topic, size_t n,
                                         std::chrono::milliseconds bound = kWait) {
    wait_until([&] { return sent_since(from, topic).size() >= n; }, bound);
    return sent_since(from, topic);
  }
  std::vector<json> agent_packets_since(size_t from) {
    std::vector<json> out;
    for (const std::string& text : sent_since(from, protocol::TOPIC_APP_TO_UI))
      out.push_back(parsed(text));
    return out;
  }
  std::vector<std::string> status_words_since(size_t from) {
    std::vector<std::string> out;
    for (const json& packet : agent_packets_since(from))
      if (const std::string word = status_word(packet); !word.empty()) out.push_back(word);
    return out;
  }
  std::vector<json> replies_since(size_t from, int cmd) {
    std::vector<json> out;
    for (const json& packet : agent_packets_since(from))
      if (is_reply(packet, cmd)) out.push_back(packet);
    return out;
  }
  // `words` occur in this order (others may come between) since from.
  bool status_words_in_order(size_t from, const std::vector<std::string>& words) {
    const std::vector<std::string> seen = status_words_since(from);
    auto at = seen.begin();
    for (const std::string& word : words) {
      at = std::find(at, seen.end(), word);
      if (at == seen.end()) return false;
      ++at;
    }
    return true;
  }

  // ---- what the screen shows ----------------------------------------------

  MainForm& ui() { return panel_->ui; }
  QWidget* current_page() { return ui().stackedWidget->currentWidget(); }
  void tap_row(int row) {
    QListWidget* list = ui().listWidget;
    tap(list->viewport(), list->visualItemRect(list->item(row)).center());
  }
  template <typename Widget>
  static std::vector<Widget*> shown(QWidget* page) {
    std::vector<Widget*> out;
    for (Widget* widget : page->findChildren<Widget*>())
      if (widget->isVisible()) out.push_back(widget);
    return out;
  }
  static QStringList texts(const std::vector<QLabel*>& labels) {
    QStringList out;
    for (QLabel* label : labels) out << label->text();
    return out;
  }
  // The settings-style wait runs on page, its overlay showing.
  static bool settings_wait_on(QWidget* page) {
    const SettingsWait& wait = settings_wait();
    return wait.loading_active && wait.wait_page == page && wait.loading_overlay &&
           wait.loading_overlay->isVisible();
  }
  void expect_sidebar_usable() {
    EXPECT_TRUE(ui().sidebar.sidebar_enabled);
    EXPECT_TRUE(ui().listWidget->isEnabled());
    EXPECT_TRUE(ui().btnSetting->isEnabled());
    for (int row = 0; row < ui().listWidget->count(); ++row)
      EXPECT_TRUE(ui().listWidget->item(row)->flags() & Qt::ItemIsEnabled) << "row " << row;
  }

  // Types on the virtual keyboard, latching Shift for capitals and symbols.
  void type(const QString& text) {
    product_steps::type_on(ui().login.virtual_keyboard, text, [](QWidget* key) { tap(key); });
  }
  void focus_field(QLineEdit* field) {
    tap(field);
    ASSERT_TRUE(wait_until([&] { return ui().login.active_field == field; }))
        << field->objectName().toStdString() << " did not become the active field";
  }

  // ---- steps ----------------------------------------------------------------

  // Shared files as an installation has them, and the agent's side running
  // without a vehicle yet: broker, bus, agent on both stand-ins, update service.
  void start_services() {
    harness::install_factory_config();
    std::ifstream version(harness::source_path("packaging/version.json"));
    harness::write_config_file("version.json",
                               std::string(std::istreambuf_iterator<char>(version), {}));
    ASSERT_NO_FATAL_FAILURE(product_steps::provision_login(kUser, kPassword, kWait));
    for (int chip : {4, 3, 0}) std::ofstream(chip_path(chip)).flush();

    ASSERT_TRUE(broker_.start());
    for (const char* topic : {protocol::TOPIC_UI_TO_APP, protocol::TOPIC_APP_TO_UI,
                              protocol::TOPIC_UI_TO_FOTA, protocol::TOPIC_FOTA_TO_UI})
      probe_.subscribe(topic);
    ASSERT_TRUE(probe_.connect());
    ASSERT_TRUE(hub_.start() && hub_.wait_for_line("vcan-hub: serving can0"));
    ASSERT_TRUE(agent_.start());
    ASSERT_TRUE(agent_.wait_for_line("INTR_MQTT_INFO : successfully Subscribed topics"));
    ASSERT_TRUE(agent_.wait_for_line(kGpioSetUp));
    ASSERT_TRUE(updates_.start() && updates_.wait_for_line("serving on dt/ui_to_fota/cmd"));
    // The agent's reset of ecu_info.json comes first: the panel's boot-time fill reads it.
    ASSERT_TRUE(wait_until([] { return harness::read_config_file("ecu_info.json").has_value(); }));
    EXPECT_TRUE(relays_on().empty());
  }

  // The panel starts behind its overlay and announces itself to the agent.
  void start_panel() {
    panel_ = std::make_unique<PanelApp>();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel_->window));
    panel_->window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel_->window));
    EXPECT_EQ(panel_->window.size(), QSize(1024, 600));
    EXPECT_EQ(current_page(), ui().page);
    LoadingWindow* overlay = panel_->flow.loading();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->label->text(), "Connecting to ECU....");
    EXPECT_FALSE(ui().sidebar.sidebar_enabled);
    EXPECT_EQ(ui().btnIndicater->styleSheet(), NoECU);
    // The first two; what the agent's first word brings may follow at once.
    std::vector<std::string> first = wait_for_sent(0, protocol::TOPIC_UI_TO_APP, 2);
    first.resize(std::min<size_t>(first.size(), 2));
    EXPECT_EQ(first,
              (std::vector<std::string>{command(protocol::CMD_IDLE), command(protocol::CMD_LOGIN_IDLE)}));
  }

  // No vehicle yet: the agent's first "NOECU" ends the start-up wait on the
  // home page, with the indicator red.
  void no_vehicle_yet() {
    ASSERT_TRUE(wait_until([&] {
      const std::vector<std::string> words = status_words_since(0);
      return std::find(words.begin(), words.end(), protocol::ST_NOECU) != words.end();
    })) << "words: "
        << testing::PrintToString(status_words_since(0));
    ASSERT_TRUE(wait_until([&] { return current_page() == ui().page_2; }));
    EXPECT_TRUE(panel_->flow.is_loading_closed());
    EXPECT_FALSE(panel_->flow.loading()->isVisible());
    EXPECT_EQ(ui().btnIndicater->styleSheet(), NoECU);
    expect_sidebar_usable();

    // The live page says there is no ECU, and why (the agent is alone on the
  // bus), instead of showing a page of "--".
    const size_t from = mark();
    tap_row(kLiveRow);
    ASSERT_EQ(current_page(), ui().page_3);
    DynamicLivePage* live = panel_->flow.live_page();
    // The cause comes with the agent's "NOECU", which the panel may still be
    // taking in.
    EXPECT_TRUE(wait_until([&] { return live->notice_text() == product_steps::kAloneOnTheBus; }))
        << live->notice_text().toStdString();
    EXPECT_TRUE(wait_until([&] { return !replies_since(from, protocol::CMD_LIVE).empty(); }));
    EXPECT_EQ(live->notice_text(), product_steps::kAloneOnTheBus);
    tap_row(kHomeRow);
    ASSERT_EQ(current_page(), ui().page_2);
  }

  // The vehicle joins: the agent detects it and its start-up words reach the
  // panel, which shows the home page again and turns the indicator green.
  void vehicle_joins() {
    const size_t from = mark();
    ASSERT_TRUE(ecu_.start());
    ASSERT_TRUE(wait_until(
        [&] {
          return status_words_in_order(from, {protocol::ST_MODEDETECTED, protocol::ST_GOTINFO,
                                              protocol::ST_GOTPID, protocol::ST_SAVSUC});
        },
        kDetectionWait))
        << "words since the vehicle joined: " << testing::PrintToString(status_words_since(from));
    ASSERT_TRUE(wait_until(
        [&] { return current_page() == ui().page_2 && panel_->flow.is_loading_closed(); }));
    EXPECT_FALSE(panel_->flow.loading()->isVisible());
    expect_sidebar_usable();
    // The factory engine type's sensors, every one on, numbered by output
    // (new tiles show at the next pass of the event loop).
    const QStringList tiles = {"Engine Load\n(DO1)", "Coolant Temp\n(DO2)",   "Engine Rpm\n(DO3)",
                               "Speed\n(DO4)",       "Intake Temp\n(DO5)",    "Throttle Pos\n(DO6)",
                               "Fuellevel\n(DO7)",   "Ctrlmodule Volt\n(DO8)"};
    EXPECT_TRUE(wait_until([&] { return texts(shown<QLabel>(ui().page_2)) == tiles; }))
        << testing::PrintToString(texts(shown<QLabel>(ui().page_2)));
    // The heartbeats that follow keep the indicator green.
    EXPECT_TRUE(wait_until([&] {
      const std::vector<std::string> words = status_words_since(from);
      return std::find(std::find(words.begin(), words.end(), protocol::ST_SAVSUC), words.end(),
                       protocol::ST_ECU) != words.end();
    })) << "words since the vehicle joined: "
        << testing::PrintToString(status_words_since(from));
    EXPECT_TRUE(wait_until([&] { return ui().btnIndicater->styleSheet() == onECU; }));
  }

  // The switches start as the relays do, all off; the first touch on one
  // switches that one relay on and no other.
  void home_switch_drives_relay() {
    std::vector<ToggleButton*> switches = shown<ToggleButton>(ui().page_2);
    ASSERT_EQ(switches.size(), 8u);
    for (ToggleButton* toggle : switches) EXPECT_FALSE(toggle->_checked);
    EXPECT_TRUE(relays_on().empty());
    const size_t from = mark();
    tap(switches[0]);  // Engine Load, output 0
    EXPECT_TRUE(switches[0]->_checked);
    EXPECT_EQ(wait_for_sent(from, protocol::TOPIC_UI_TO_APP, 1),
              std::vector<std::string>{relay_packet({1, 0, 0, 0, 0, 0, 0, 0})});
    EXPECT_TRUE(wait_until([] { return relays_on() == std::set<int>{0}; }))
        << "relays on: " << testing::PrintToString(relays_on());
  }

  // After the save's packet (outputs 0 to 7 on) the home switches show those
  // outputs on.
  void home_switches_show_the_saved_outputs() {
    tap_row(kHomeRow);
    ASSERT_EQ(current_page(), ui().page_2);
    std::vector<ToggleButton*> switches;
    ASSERT_TRUE(wait_until([&] {
      switches = shown<ToggleButton>(ui().page_2);
      return switches.size() == 8u;
    }));
    for (ToggleButton* toggle : switches) EXPECT_TRUE(toggle->_checked);
    EXPECT_EQ(relays_on(), relays(0, 7));
  }

  // The DTC page asks (stop, then read) and shows one tile per code of the
  // agent's reply, in the order stored, pending, permanent.
  void dtc_page_reads(bool permanent_shown) {
    const size_t from = mark();
    tap_row(kDtcRow);
    ASSERT_EQ(current_page(), ui().page_4);
    DynamicDTCPage* dtc = panel_->flow.dtc_loader();
    EXPECT_TRUE(dtc->loading_active);
    EXPECT_FALSE(ui().sidebar.sidebar_enabled);
    EXPECT_EQ(
        wait_for_sent(from, protocol::TOPIC_UI_TO_APP, 2),
        (std::vector<std::string>{command(protocol::CMD_IDLE), command(protocol::CMD_READ_DTC)}));
    ASSERT_TRUE(wait_until([&] { return !replies_since(from, protocol::CMD_READ_DTC).empty(); }));
    const json reply = replies_since(from, protocol::CMD_READ_DTC).front();
    ASSERT_TRUE(wait_until([&] { return !dtc->loading_active; }));

    QStringList expected;
    for (const auto& [key, kind] : {std::pair{"STRDTC", "Stored"}, std::pair{"PNDDTC", "Pending"},
                                    std::pair{"PRMDTC", "Permanent"}})
      for (const json& code : reply["DATA"].value(key, json::array()))
        expected << QString("%1 : %2").arg(kind, QString::fromStdString(code.get<std::string>()));
    auto headings = [&] {
      QStringList out;
      for (DtcTile* tile : shown<DtcTile>(ui().page_4)) out << plain(tile->heading->text());
      return out;
    };
    EXPECT_TRUE(wait_until([&] { return headings() == expected; }))
        << testing::PrintToString(headings()) << " for the reply " << reply.dump();
    for (DtcTile* tile : shown<DtcTile>(ui().page_4)) {
      EXPECT_FALSE(tile->description_label->text().isEmpty());
      if (tile->code == "P0420") {  // in the catalogue
        EXPECT_NE(tile->description_label->text(), "Please refer DTC Document");
      }
    }
    // The demo vehicle's codes: every stored code of the engine, and the
    // transmission's own code.
    EXPECT_TRUE(expected.contains("Stored : P0133"));
    EXPECT_TRUE(expected.contains("Stored : P0420"));
    EXPECT_TRUE(expected.contains("Pending : P0171"));
    EXPECT_TRUE(expected.contains("Stored : P0730"));
    EXPECT_TRUE(expected.contains("Pending : P0730"));
    EXPECT_EQ(expected.contains("Permanent : P0420"), permanent_shown);
    EXPECT_TRUE(dtc->Read_DTC_button->isEnabled());
    EXPECT_TRUE(dtc->clear_button->isEnabled());
    expect_sidebar_usable();
  }

  // The live page asks for live data and its tiles follow the stream; leaving
  // it stops the agent's live mode.
  void live_page_streams() {
    const size_t from = mark();
    tap_row(kLiveRow);
    ASSERT_EQ(current_page(), ui().page_3);
    // Two live commands; an idle heartbeat that crossed them asks once more.
    std::vector<std::string> asked = wait_for_sent(from, protocol::TOPIC_UI_TO_APP, 2);
    asked.resize(2);
    EXPECT_EQ(asked,
              (std::vector<std::string>{command(protocol::CMD_LIVE), command(protocol::CMD_LIVE)}));
    // One tile per live sensor switched on in config.json, in file order.
    const json config = parsed(harness::read_config_file("config.json").value_or(""));
    QStringList expected_names;
    for (const json& sensor : config["live_page"]["sensors"])
      if (sensor.value("show", 0) == 1)
        expected_names << QString::fromStdString(sensor["fname"].get<std::string>());
    DynamicLivePage* live = panel_->flow.live_page();
    QStringList names;
    QLabel* rpm = nullptr;
    for (const DynamicLivePage::ValueTile& tile : live->param_labels) {
      names << tile.value_label->parentWidget()->findChild<QLabel*>()->text();
      if (tile.name == "ENGRPM") rpm = tile.value_label;
    }
    EXPECT_EQ(names, expected_names);
    ASSERT_NE(rpm, nullptr);
    EXPECT_TRUE(wait_until([&] { return rpm->isVisible(); }));

    // Two different engine speeds on the screen, each one the agent sent.
    auto agent_sent = [&](double value) {
      for (const json& reply : replies_since(from, protocol::CMD_LIVE)) {
        const json reading = reply["DATA"].value("ENGRPM", json());
        if (reading.is_number() && reading.get<double>() == value) return true;
      }
      return false;
    };
    std::set<QString> readings;
    EXPECT_TRUE(wait_until([&] {
      const QString text = rpm->text();
      bool number = false;
      const double value = text.section(' ', 0, 0).toDouble(&number);
      if (number && text.endsWith(" rpm") && agent_sent(value)) readings.insert(text);
      return readings.size() >= 2;
    })) << "readings: "
        << testing::PrintToString(std::vector<QString>(readings.begin(), readings.end()))
        << ", now " << rpm->text().toStdString();

    const size_t leave = mark();
    tap_row(kHomeRow);
    ASSERT_EQ(current_page(), ui().page_2);
    EXPECT_EQ(wait_for_sent(leave, protocol::TOPIC_UI_TO_APP, 1),
              std::vector<std::string>{command(protocol::CMD_IDLE)});
    // Idle again: heartbeats come back, and no live reply follows the first.
    auto heartbeats = [&] {
      const std::vector<std::string> words = status_words_since(leave);
      return std::count(words.begin(), words.end(), std::string(protocol::ST_ECU));
    };
    ASSERT_TRUE(wait_until([&] { return heartbeats() >= kHeartbeatsToSeeIdle; }));
    bool idle = false;
    int live_after_idle = 0;
    for (const json& packet : agent_packets_since(leave)) {
      idle = idle || status_word(packet) == protocol::ST_ECU;
      live_after_idle += idle && is_reply(packet, protocol::CMD_LIVE);
    }
    EXPECT_EQ(live_after_idle, 0);
  }

  // The logo opens the login; a wrong password is refused, the right one,
  // typed on the keyboard, opens the settings page.
  void login_opens_settings() {
    const size_t from = mark();
    tap(ui().btnSetting);
    ASSERT_EQ(current_page(), ui().page_7);
    EXPECT_EQ(wait_for_sent(from, protocol::TOPIC_UI_TO_APP, 1),
              std::vector<std::string>{command(protocol::CMD_IDLE)});
    // The eye icon comes from the working directory.
    EXPECT_FALSE(ui().btneye->icon().pixmap(QSize(24, 24)).isNull());

    ASSERT_NO_FATAL_FAILURE(focus_field(ui().ltdUsername));
    ASSERT_NO_FATAL_FAILURE(type(kUser));
    ASSERT_NO_FATAL_FAILURE(focus_field(ui().ltdPassword));
    ASSERT_NO_FATAL_FAILURE(type(QStringLiteral("quarn")));
    const size_t boxes = dialogs_.seen.size();
    dialogs_.answer("Error", "OK");
    tap(ui().btnlogin);
    ASSERT_TRUE(wait_until([&] { return dialogs_.seen.size() > boxes; }));
    EXPECT_EQ(dialogs_.seen[boxes].title, "Error");
    EXPECT_EQ(dialogs_.seen[boxes].text, "Username or password incorrect");
    EXPECT_EQ(current_page(), ui().page_7);

    for (int i = 0; i < 5; ++i) tap(ui().login.virtual_keyboard->key(QStringLiteral("⌫")));
    EXPECT_EQ(ui().ltdPassword->text(), "");
    ASSERT_NO_FATAL_FAILURE(type(kPassword));
    EXPECT_EQ(ui().ltdUsername->text(), kUser);
    EXPECT_EQ(ui().ltdPassword->text(), kPassword);
    EXPECT_EQ(ui().ltdPassword->echoMode(), QLineEdit::Password);
    tap(ui().btnlogin);
    // The password is checked beside the GUI thread.
    ASSERT_TRUE(wait_until([&] { return current_page() == ui().page_6; }));
    EXPECT_EQ(dialogs_.seen.size(), boxes + 1);
    // Nothing went out for the wrong password; the right one sends stop, then login idle.
    EXPECT_EQ(wait_for_sent(from, protocol::TOPIC_UI_TO_APP, 3),
              (std::vector<std::string>{command(protocol::CMD_IDLE), command(protocol::CMD_IDLE),
                                        command(protocol::CMD_LOGIN_IDLE)}));

    // The tables are built just after the page shows.
    ASSERT_TRUE(wait_until([&] {
      return ui().tblCan->findChildren<QComboBox*>().size() == 4 && ui().tblDtc->rowCount() == 3 &&
             ui().tblHome->rowCount() == 8;
    }));
    QStringList can;
    for (QComboBox* combo : ui().tblCan->findChildren<QComboBox*>()) can << combo->currentText();
    EXPECT_EQ(can, (QStringList{"0x00", "500000", "CAN", "Mahindra"}));
  }

  // Save with permanent codes turned off: one write, the reload command and
  // outputs 0 to 7 on, then the saving wait until the agent's SAVSUC.
  void save_reloads_agent() {
    QCheckBox* permanent = ui().tblDtc->cellWidget(2, 2)->findChild<QCheckBox*>();
    ASSERT_NE(permanent, nullptr);
    EXPECT_EQ(ui().tblDtc->item(2, 1)->text(), "Permanent DTC");
    ASSERT_TRUE(permanent->isChecked());
    tap(permanent);
    ASSERT_TRUE(wait_until([&] { return !permanent->isChecked(); }));
    // The live page's choice: Speed off.
    EXPECT_EQ(ui().tblLive->item(kSpeedRow, 2)->text(), "Available");
    ToggleButton* speed = ui().tblLive->cellWidget(kSpeedRow, 3)->findChild<ToggleButton*>();
    ASSERT_NE(speed, nullptr);
    ASSERT_TRUE(speed->_checked);
    tap(speed);
    ASSERT_TRUE(wait_until([&] { return !speed->_checked; }));

    const int loads = agent_.count_lines(kConfigLoaded);
    const size_t from = mark();
    tap(ui().btnSave);
    EXPECT_TRUE(settings_wait_on(ui().page_6));
    EXPECT_TRUE(settings_wait().loading_overlay &&
                settings_wait().loading_overlay->label->text().startsWith("Saving Settings…"));
    EXPECT_FALSE(ui().page_6->isEnabled());
    EXPECT_FALSE(ui().sidebar.sidebar_enabled);
    EXPECT_EQ(wait_for_sent(from, protocol::TOPIC_UI_TO_APP, 2),
              (std::vector<std::string>{command(protocol::CMD_RELOAD),
                                        relay_packet({1, 1, 1, 1, 1, 1, 1, 1})}));

    const auto config = nlohmann::ordered_json::parse(
        harness::read_config_file("config.json").value_or(""), nullptr, false);
    EXPECT_EQ(config["show_dtc"].dump(), R"({"STRDTC":1,"PNDDTC":1,"PRMDTC":0})");
    EXPECT_EQ(config["live_page"]["sensors"][kSpeedRow]["name"], "SPD");
    EXPECT_EQ(config["live_page"]["sensors"][kSpeedRow]["show"], 0);
    EXPECT_EQ(config["can_port"].dump(),
              R"({"padding":0,"BR":500000,"Can_Type":"CAN","Engine_type":"Mahindra"})");
    EXPECT_TRUE(wait_until([] { return relays_on() == relays(0, 7); }))
        << "relays on: " << testing::PrintToString(relays_on());

    ASSERT_TRUE(wait_until([&] { return status_words_in_order(from, {protocol::ST_SAVSUC}); },
                           kDetectionWait))
        << "words since the save: " << testing::PrintToString(status_words_since(from));
    EXPECT_EQ(agent_.count_lines(kConfigLoaded), loads + 1);
    ASSERT_TRUE(wait_until([] { return !settings_wait().loading_active; }));
    EXPECT_FALSE(settings_wait().loading_overlay);
    EXPECT_TRUE(ui().page_6->isEnabled());
    EXPECT_EQ(current_page(), ui().page_6);
    expect_sidebar_usable();
  }

  // The information page shows the vehicle; Check Update offers 1.1.0, the
  // download runs, and the install is declined.
  void update_check() {
    const size_t from = mark();
    tap_row(kInfoRow);
    ASSERT_EQ(current_page(), ui().page_5);
    EXPECT_EQ(
        wait_for_sent(from, protocol::TOPIC_UI_TO_APP, 2),
        (std::vector<std::string>{command(protocol::CMD_IDLE), command(protocol::CMD_INFO_IDLE)}));
    EXPECT_EQ(ui().label_2->text().toStdString(), kVin);
    EXPECT_EQ(ui().label_5->text(), "ECM-EngineControl");
    EXPECT_EQ(ui().label_8->text(), "1.0.0");

    const size_t boxes = dialogs_.seen.size();
    dialogs_.answer("Update Available", "Yes");
    dialogs_.answer("Update Ready", "Cancel");
    tap(ui().btnChkupdate);
    ASSERT_TRUE(wait_until([&] { return dialogs_.seen.size() >= boxes + 3; }));
    EXPECT_EQ(dialogs_.seen[boxes].title, "Update Available");
    EXPECT_EQ(dialogs_.seen[boxes].text,
              "Current Version : 1.0.0\nNew Version     : 1.1.0\n\nWhat's New:\n"
              "  1. Faster start-up\n  2. Clearer DTC descriptions\n\nDo you want to upgrade?");
    EXPECT_EQ(dialogs_.seen[boxes + 1].title, "Downloading Update");
    EXPECT_EQ(dialogs_.seen[boxes + 2].title, "Update Ready");
    EXPECT_EQ(dialogs_.seen[boxes + 2].text,
              "The update has been downloaded successfully.\n\nDo you want to install it now?");
    // Steps 1, 2, 4 and 6 of 8: 12, 25, 50, 75 (the first ones may pass before the bar is watched).
    ASSERT_FALSE(dialogs_.progress.empty());
    EXPECT_EQ(dialogs_.progress.back(), 75);
    EXPECT_TRUE(std::is_sorted(dialogs_.progress.begin(), dialogs_.progress.end()));

    EXPECT_EQ(
        wait_for_sent(from, protocol::TOPIC_UI_TO_FOTA, 3),
        (std::vector<std::string>{update_command(1, "CHKVER"), update_command(2, "STRTDOWNLD"),
                                  update_command(4, "DELINSTALL")}));
    ASSERT_TRUE(wait_until([&] {
      for (const std::string& text : sent_since(from, protocol::TOPIC_FOTA_TO_UI))
        if (parsed(text).value("cmd", 0) == 4) return true;
      return false;
    }));
    EXPECT_TRUE(wait_until([] { return !settings_wait().loading_active; }));
    EXPECT_TRUE(ui().page_5->isEnabled());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(dialogs_.seen.size(), boxes + 3);
    expect_sidebar_usable();
  }

  // The agent stops: the indicator says the service is not answering, and
  // the DTC page does not ask it.
  void agent_stops() {
    agent_.stop();
    const auto stopped = std::chrono::steady_clock::now();
    ASSERT_TRUE(wait_until([&] { return ui().btnIndicater->styleSheet() == NotAnswering; },
                           kNotAnsweringWait))
        << "indicator text: " << ui().btnIndicater->text().toStdString();
    std::cout << "[ figure ] not answering shown "
              << std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - stopped)
                     .count()
              << " ms after the agent stopped" << std::endl;
    EXPECT_EQ(ui().btnIndicater->text(), kNotAnsweringText);
    const size_t from = mark();
    tap_row(kDtcRow);
    ASSERT_EQ(current_page(), ui().page_4);
    DynamicDTCPage* dtc = panel_->flow.dtc_loader();
    EXPECT_FALSE(dtc->loading_active);
    ASSERT_TRUE(dtc->no_dtc_label);
    EXPECT_EQ(dtc->no_dtc_label->text(), "Diagnostic service not answering");
    EXPECT_FALSE(dtc->Read_DTC_button->isEnabled());
    QTest::qWait(300);  // the read's commands would have left by now
    EXPECT_TRUE(sent_since(from, protocol::TOPIC_UI_TO_APP).empty());
    // No relay would follow a switch now.
    tap_row(kHomeRow);
    ASSERT_TRUE(wait_until([&] { return shown<ToggleButton>(ui().page_2).size() == 8u; }));
    for (ToggleButton* toggle : shown<ToggleButton>(ui().page_2)) EXPECT_FALSE(toggle->isEnabled());
  }

  // Agent and panel start again, as at power-up: the agent's reset of
  // ecu_info.json (first five PIDs) meets the panel's start, and the live
  // page shows the sensors the user chose, Speed still off.
  void restart_keeps_the_live_choice() {
    panel_.reset();
    // A new panel process starts with what a process starts with.
    set_fi(0);
    forget_relay_outputs();
    const size_t from = mark();
    ASSERT_TRUE(agent_.start());
    ASSERT_TRUE(wait_until([&] {
      const json info = parsed(harness::read_config_file("ecu_info.json").value_or(""));
      return (info.is_object() && info["ECU_INFO"].value("PROTO", "") == "UNKNOWN") ||
             status_words_in_order(from, {protocol::ST_SAVSUC});
    }));
    ASSERT_NO_FATAL_FAILURE(start_panel_again());
    ASSERT_TRUE(wait_until([&] { return status_words_in_order(from, {protocol::ST_SAVSUC}); },
                           kDetectionWait))
        << "words since the restart: " << testing::PrintToString(status_words_since(from));
    ASSERT_TRUE(wait_until([&] { return current_page() == ui().page_2 && panel_->flow.is_loading_closed(); }));

    const json config = parsed(harness::read_config_file("config.json").value_or(""));
    QStringList chosen;
    for (const json& sensor : config["live_page"]["sensors"])
      if (sensor.value("show", 0) == 1) chosen << QString::fromStdString(sensor["fname"].get<std::string>());
    EXPECT_EQ(chosen, (QStringList{"Engine Load", "Coolant Temperature", "Intake Pressure", "Engine RPM",
                                   "Intake Temperature", "Throttle Position", "Control Module Voltage"}));
    tap_row(kLiveRow);
    ASSERT_EQ(current_page(), ui().page_3);
    QStringList names;
    for (const DynamicLivePage::ValueTile& tile : panel_->flow.live_page()->param_labels)
      names << tile.value_label->parentWidget()->findChild<QLabel*>()->text();
    EXPECT_EQ(names, chosen);
    // The relays restarted off, and so do the switches.
    tap_row(kHomeRow);
    ASSERT_TRUE(wait_until([&] { return shown<ToggleButton>(ui().page_2).size() == 8u; }));
    for (ToggleButton* toggle : shown<ToggleButton>(ui().page_2)) EXPECT_FALSE(toggle->_checked);
  }

  void start_panel_again() {
    panel_ = std::make_unique<PanelApp>();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel_->window));
    panel_->window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel_->window));
  }

  harness::broker broker_;
  harness::mqtt_probe probe_{"product-test-probe"};
  harness::process hub_{"vcan-hub", {harness::program("vcan-hub"), "can0"}};
  harness::process ecu_{
      "ecu-sim",
      {harness::program("ecu-sim"), harness::source_path("tools/ecu-sim/scenarios/demo.json")}};
  harness::process agent_{"obd-agent",
                          {harness::program("obd-agent")},
                          {"LD_PRELOAD=" + harness::library("libvcan-preload.so") + ":" +
                           harness::library("libgpio-sim.so")}};
  harness::process updates_{"update-sim",
                            {harness::program("update-sim"),
                             harness::source_path("tools/update-sim/scenarios/demo.json")}};
  DialogWatch dialogs_;
  std::unique_ptr<PanelApp> panel_;
};

TEST_F(WholeProduct, FromStartUpThroughEveryPageToTheUpdateCheck) {
  ASSERT_NO_FATAL_FAILURE(start_services());
  ASSERT_NO_FATAL_FAILURE(start_panel());
  ASSERT_NO_FATAL_FAILURE(no_vehicle_yet());
  ASSERT_NO_FATAL_FAILURE(vehicle_joins());
  ASSERT_NO_FATAL_FAILURE(home_switch_drives_relay());
  ASSERT_NO_FATAL_FAILURE(dtc_page_reads(/*permanent_shown=*/true));
  ASSERT_NO_FATAL_FAILURE(live_page_streams());
  ASSERT_NO_FATAL_FAILURE(login_opens_settings());
  ASSERT_NO_FATAL_FAILURE(save_reloads_agent());
  ASSERT_NO_FATAL_FAILURE(home_switches_show_the_saved_outputs());
  ASSERT_NO_FATAL_FAILURE(dtc_page_reads(/*permanent_shown=*/false));
  ASSERT_NO_FATAL_FAILURE(update_check());
  ASSERT_NO_FATAL_FAILURE(agent_stops());
  ASSERT_NO_FATAL_FAILURE(restart_keeps_the_live_choice());
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
