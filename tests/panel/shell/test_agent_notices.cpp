// What the agent reports that the user must see without asking for it.
#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QtTest>
#include <memory>

#include "panel/pages/dynamicdtcpage.h"
#include "panel/shell/command_notice.h"
#include "panel/shell/entry_flow.h"
#include "panel/shell/mqtt_bridge.h"
#include "panel_form_fixture.h"
#include "recording_publisher.h"

namespace {

QVariantMap status(const QString& word, int error, int cmd = 0) {
  return QVariantMap{{"TYP", qlonglong(1)},
                     {"CMD", qlonglong(cmd)},
                     {"ERROR", qlonglong(error)},
                     {"DATA", QVariantMap{{"msg", word}}}};
}

}  // namespace

class TestAgentNotices : public QObject, panel_test::FlowCase {
  Q_OBJECT

 private slots:
  void init() {
    set_fi(0);
    start_flow(&publisher);
    running->show_start();
  }
  void cleanup() { stop_flow(); }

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

  // A command the agent did not take: a short notice over the window that
  // asks nothing and goes by itself; a newer one takes its place.
  void command_not_taken_is_told_briefly() {
    flow->on_first_mqtt(status("QUEUEFULL", 1, 1));
    QLabel* notice = window->findChild<QLabel*>(QStringLiteral("commandNotice"));
    QVERIFY(notice != nullptr);
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(),
             QStringLiteral("Read DTC: the unit is busy and did not take it. Please try again."));
    QCOMPARE(boxes().size(), 0);
    flow->on_first_mqtt(status("SUPERSEDED", 1, 2));
    QCOMPARE(window->findChildren<QLabel*>(QStringLiteral("commandNotice")).size(), 1);
    QCOMPARE(notice->text(), QStringLiteral("Live data: replaced by a newer request before it ran."));
    QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisible(), 10000);
    // An idle request replaced by a newer one is only logged: the newer one is
    // what the user asked for last.
    flow->on_first_mqtt(status("SUPERSEDED", 1, 3));
    QVERIFY(!notice->isVisible());
    flow->on_first_mqtt(status("QUEUEFULL", 1, 3));
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(),
             QStringLiteral("Idle request: the unit is busy and did not take it. Please try again."));
  }

  // Only those two words, and only from the OBD family, are such notices.
  void other_packets_are_no_command_notice() {
    QCOMPARE(command_notice_text(status("NORES", 1, 1)), QString());
    QCOMPARE(command_notice_text(status("DTC_CLEARED", 0, 4)), QString());
    QVariantMap other_family = status("QUEUEFULL", 1, 1);
    other_family["TYP"] = qlonglong(4);
    QCOMPARE(command_notice_text(other_family), QString());
    QCOMPARE(command_notice_text(status("QUEUEFULL", 1, 4)),
             QStringLiteral("Clear DTC: the unit is busy and did not take it. Please try again."));
    QCOMPARE(command_notice_text(status("QUEUEFULL", 1, 0)),
             QStringLiteral("A request: the unit is busy and did not take it. Please try again."));
  }

 private:
  QList<QMessageBox*> boxes() const {
    QList<QMessageBox*> open;
    for (QMessageBox* box : window->findChildren<QMessageBox*>())
      if (box->isVisible()) open << box;
    return open;
  }

  RecordingPublisher publisher;
};

QTEST_MAIN(TestAgentNotices)
#include "test_agent_notices.moc"
