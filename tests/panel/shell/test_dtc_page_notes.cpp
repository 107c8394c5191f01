// The DTC page's note line, as the agent's packets reach it through the
// entry flow: a list the agent had to cut, and why an ECU refused a clear.
#include <QLabel>
#include <QtTest>

#include "panel/pages/dtc_page_note.h"
#include "panel/pages/dynamicdtcpage.h"
#include "panel/shell/entry_flow.h"
#include "panel/shell/mqtt_bridge.h"
#include "panel_form_fixture.h"
#include "recording_publisher.h"

namespace {

QVariantMap dtc_reply(const QVariantMap& extra) {
  QVariantMap data{{"STRDTC", QVariantList{"P0133", "P0420"}},
                   {"PNDDTC", QVariantList{"P0420"}},
                   {"PRMDTC", QVariantList{}}};
  for (auto it = extra.cbegin(); it != extra.cend(); ++it) data.insert(it.key(), it.value());
  return QVariantMap{{"TYP", qlonglong(1)}, {"CMD", qlonglong(1)}, {"DATA", data}};
}

QVariantMap clear_failure(const QVariant& nrc) {
  QVariantMap data{{"msg", "NORES"}};
  if (nrc.isValid()) data.insert("NRC", nrc);
  return QVariantMap{{"TYP", qlonglong(1)}, {"CMD", qlonglong(4)}, {"ERROR", qlonglong(1)}, {"DATA", data}};
}

}  // namespace

class TestDtcPageNotes : public QObject, panel_test::FlowCase {
  Q_OBJECT

 private slots:
  void init() {
    publisher.sent.clear();
    set_fi(0);
    start_flow(&publisher);
    running->show_start();
    // Past the start-up lock: the first status opens the pages.
    emit bridge->message_received(QVariantMap{{"TYP", qlonglong(1)},
                                              {"CMD", qlonglong(0)},
                                              {"ERROR", qlonglong(0)},
                                              {"DATA", QVariantMap{{"msg", "ECU"}}}});
  }
  void cleanup() { stop_flow(); }
  void cut_list_is_said_to_be_incomplete();
  void refused_clear_says_why_and_what_to_do_data();
  void refused_clear_says_why_and_what_to_do();
  void command_not_taken_ends_its_wait();
  void late_savsuc_keeps_the_read_locked();

 private:
  QLabel* note() const {
    return ui->page_4->findChild<QLabel*>(QString::fromLatin1(DTC_PAGE_NOTE_NAME),
                                          Qt::FindDirectChildrenOnly);
  }
  QString shown_note() const { return note() && !note()->isHidden() ? note()->text() : QString(); }
  DynamicDTCPage* dtc() const { return flow->dtc_loader(); }
  RecordingPublisher publisher;
};

// A read or clear the agent did not take ends its wait at once, with the
// notice's words, instead of counting down to "No response from ECU"; a
// word about another command leaves the wait alone.
void TestDtcPageNotes::command_not_taken_ends_its_wait() {
  const auto not_taken = [](const char* word, qlonglong cmd) {
    return QVariantMap{{"TYP", qlonglong(1)}, {"CMD", cmd}, {"ERROR", qlonglong(1)},
                       {"DATA", QVariantMap{{"msg", word}, {"count", qlonglong(1)}}}};
  };
  dtc()->load_dtc_info(0);
  QVERIFY(dtc()->reading_codes());
  emit bridge->message_received(not_taken("SUPERSEDED", 2));
  QVERIFY(dtc()->reading_codes());
  emit bridge->message_received(not_taken("QUEUEFULL", 1));
  QVERIFY(!dtc()->loading_active);
  QVERIFY(ui->listWidget->item(0)->flags() & Qt::ItemIsEnabled);

  dtc()->load_dtc_info(1);
  QVERIFY(dtc()->loading_active);
  emit bridge->message_received(not_taken("QUEUEFULL", 1));
  QVERIFY(dtc()->loading_active);
  emit bridge->message_received(not_taken("QUEUEFULL", 4));
  QVERIFY(!dtc()->loading_active);
}

// The heartbeat, or a reload's "SAVSUC", that comes during a read leaves the
// sidebar locked until the read ends.
void TestDtcPageNotes::late_savsuc_keeps_the_read_locked() {
  dtc()->load_dtc_info(0);
  QVERIFY(!ui->sidebar.sidebar_enabled);
  for (const char* word : {"ECU", "SAVSUC"}) {
    emit bridge->message_received(QVariantMap{{"TYP", qlonglong(1)},
                                              {"CMD", qlonglong(0)},
                                              {"ERROR", qlonglong(0)},
                                              {"DATA", QVariantMap{{"msg", word}}}});
    QVERIFY(dtc()->reading_codes());
    QVERIFY2(!ui->sidebar.sidebar_enabled, word);
  }
  emit bridge->message_received(dtc_reply({}));
  QVERIFY(!dtc()->loading_active);
  QVERIFY(ui->sidebar.sidebar_enabled);
}

// Codes left out: the tiles that came, and a line saying how many did not;
// the next read, whole, takes the line away.
void TestDtcPageNotes::cut_list_is_said_to_be_incomplete() {
  dtc()->load_dtc_info(0);
  emit bridge->message_received(dtc_reply({{"LEFT_OUT", qlonglong(1154)}}));
  QCOMPARE(dtc()->dtc_data.size(), 3);
  QCOMPARE(shown_note(), QStringLiteral("List incomplete: 1154 more codes did not fit and are not shown"));
  dtc()->load_dtc_info(0);
  emit bridge->message_received(dtc_reply({}));
  QCOMPARE(dtc()->dtc_data.size(), 3);
  QCOMPARE(shown_note(), QString());
}

void TestDtcPageNotes::refused_clear_says_why_and_what_to_do_data() {
  QTest::addColumn<QVariant>("nrc");
  QTest::addColumn<QString>("expected");
  QTest::newRow("engine running") << QVariant(qlonglong(0x22))
      << "The ECU refused: conditions not correct. Switch the engine off, ignition on, and clear again";
  QTest::newRow("not supported") << QVariant(qlonglong(0x11))
      << "The ECU refused: it does not support clearing codes. Clear them with the maker's tester";
  QTest::newRow("sub-function") << QVariant(qlonglong(0x12))
      << "The ECU refused: request not supported. Clear the codes with the maker's tester";
  QTest::newRow("out of range") << QVariant(qlonglong(0x31))
      << "The ECU refused: request out of range. Switch the ignition off and on, and clear again";
  QTest::newRow("stayed busy") << QVariant(qlonglong(0x21))
      << "The ECU stayed busy. Wait a minute, then clear again";
  QTest::newRow("other code") << QVariant(qlonglong(0x33)) << "The ECU refused the clear (code 0x33)";
  QTest::newRow("no answer") << QVariant() << QString();
}

void TestDtcPageNotes::refused_clear_says_why_and_what_to_do() {
  QFETCH(QVariant, nrc);
  QFETCH(QString, expected);
  dtc()->load_dtc_info(1);
  emit bridge->message_received(clear_failure(nrc));
  QVERIFY(!dtc()->loading_active);
  QCOMPARE(dtc()->no_dtc_label->text(), QStringLiteral("DTC codes were not cleared"));
  QCOMPARE(shown_note(), expected);
  // A new read starts without the old reason.
  dtc()->load_dtc_info(0);
  QCOMPARE(shown_note(), QString());
}

QTEST_MAIN(TestDtcPageNotes)
#include "test_dtc_page_notes.moc"
