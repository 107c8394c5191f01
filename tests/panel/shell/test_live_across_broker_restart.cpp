// The live page across a broker restart, with the panel's real client: every
// reconnection sends the agent to idle, so the page asks for live data again
// once the connection's idle commands are out.
#include <QListWidget>
#include <QStackedWidget>
#include <QtTest>

#include "panel/pages/dynamicdtcpage.h"
#include "panel/pages/dynamiclivepage.h"
#include "panel/shell/entry_flow.h"
#include "panel/shell/mqtt_bridge.h"
#include "panel/shell/mqtt_client_thread.h"
#include "panel/widgets/ui_form.h"
#include "private_broker.h"

using namespace private_broker;

namespace {

std::vector<std::string> texts(Observer& observer) {
  std::vector<std::string> out;
  for (const Received& message : observer.messages()) out.push_back(message.text);
  return out;
}

const std::string kIdle = R"({"TYP": 1, "CMD": 3})";
const std::string kLoginIdle = R"({"TYP": 1, "CMD": 11})";
const std::string kLive = R"({"TYP": 1, "CMD": 2})";

}  // namespace

class TestLiveAcrossBrokerRestart : public QObject {
  Q_OBJECT

 private slots:
  void live_page_asks_again_after_the_broker_restarts() {
    Broker broker;
    QVERIFY(broker.start());
    Observer observer(broker.port, "observer");
    observer.connect_and_subscribe(kCommandTopic);

    QWidget window;
    Ui_Form ui;
    ui.setupUi(&window);
    MQTTBridge bridge;
    EntryFlow flow(&window, &ui);
    MQTTClientThread client(bridge, "localhost", broker.port);
    set_fi(0);
    flow.lock_for_start();
    client.start();
    flow.create_pages(&client);
    flow.connect_signals(bridge);
    flow.show_start_page();
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(client.current_state(), MQTTState::WAIT, kWaitMs);

    // The agent is there; the user opens the live page.
    observer.client.publish("dt/app_to_ui/resp", R"({"TYP":1,"CMD":0,"ERROR":0,"DATA":{"msg":"ECU"}})",
                            1, false)->wait();
    QTRY_VERIFY_WITH_TIMEOUT(flow.is_loading_closed(), kWaitMs);
    flow.safe_item_click(ui.listWidget->item(1));
    QCOMPARE(ui.stackedWidget->currentWidget(), ui.page_3);
    // Connection, the home page's build when the start-up wait ends, the live page.
    QTRY_COMPARE_WITH_TIMEOUT(texts(observer).size(), size_t(5), kWaitMs);
    QCOMPARE(texts(observer), (std::vector<std::string>{kIdle, kLoginIdle, kIdle, kLive, kLive}));

    broker.stop();
    QTRY_COMPARE_WITH_TIMEOUT(client.current_state(), MQTTState::DISCONNECTED, kWaitMs);
    QVERIFY(broker.start());
    QTRY_COMPARE_WITH_TIMEOUT(texts(observer).size(), size_t(8), kWaitMs);
    const std::vector<std::string> all = texts(observer);
    const std::vector<std::string> after(all.begin() + 5, all.end());
    QCOMPARE(after, (std::vector<std::string>{kIdle, kLoginIdle, kLive}));
  }
};

QTEST_MAIN(TestLiveAcrossBrokerRestart)
#include "test_live_across_broker_restart.moc"
