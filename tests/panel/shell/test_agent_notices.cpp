// What the agent reports that the user must see without asking for it.
#include <QAbstractButton>
#include <QMessageBox>
#include <QtTest>
#include <memory>

#include "panel/pages/dynamicdtcpage.h"
#include "panel/shell/entry_flow.h"
#include "panel/shell/mqtt_bridge.h"
#include "panel/widgets/ui_form.h"
#include "recording_publisher.h"

namespace {

QVariantMap status(const QString& word, int error) {
  return QVariantMap{{"TYP", qlonglong(1)},
                     {"CMD", qlonglong(0)},
                     {"ERROR", qlonglong(error)},
                     {"DATA", QVariantMap{{"msg", word}}}};
}

}  // namespace

class TestAgentNotices : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    window = std::make_unique<QWidget>();
    ui = std::make_unique<Ui_Form>();
    ui->setupUi(window.get());
    bridge = std::make_unique<MQTTBridge>();
    flow = std::make_unique<EntryFlow>(window.get(), ui.get());
    set_fi(0);
    flow->lock_for_start();
    flow->create_pages(&publisher);
    flow->connect_signals(*bridge);
    flow->show_start_page();
    window->show();
  }
  void cleanup() {
    flow.reset();
    ui.reset();
    window.reset();
  }

  // A broken config.json replaced by the factory copy: one box per run of
  // the agent's repeated word, without blocking what follows.
  void broken_configuration_is_told_once_per_run() {
    flow->on_first_mqtt(status("WRNGCFG", 1));
    QCOMPARE(boxes().size(), 1);
    QCOMPARE(boxes()[0]->windowTitle(), QStringLiteral("Configuration Error"));
    QCOMPARE(boxes()[0]->text(),
             QStringLiteral("The configuration file could not be used.\n"
                            "A broken file is replaced by the factory settings: "
                            "check the settings and save them again."));
    QVERIFY(boxes()[0]->isVisible());
    flow->on_first_mqtt(status("WRNGCFG", 1));
    QCOMPARE(boxes().size(), 1);

    // Messages go on being handled while the box is open.
    flow->on_first_mqtt(status("NOECU", 1));
    QCOMPARE(get_fi(), 1);
    boxes()[0]->button(QMessageBox::Ok)->click();
    QTRY_COMPARE(boxes().size(), 0);

    flow->on_first_mqtt(status("WRNGCFG", 1));
    QCOMPARE(boxes().size(), 1);
  }

 private:
  QList<QMessageBox*> boxes() const {
    QList<QMessageBox*> open;
    for (QMessageBox* box : window->findChildren<QMessageBox*>())
      if (box->isVisible()) open << box;
    return open;
  }

  std::unique_ptr<QWidget> window;
  std::unique_ptr<Ui_Form> ui;
  std::unique_ptr<MQTTBridge> bridge;
  std::unique_ptr<EntryFlow> flow;
  RecordingPublisher publisher;
};

QTEST_MAIN(TestAgentNotices)
#include "test_agent_notices.moc"
