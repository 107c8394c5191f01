/*
 * Checks how two version values are ordered, how a change log becomes text and how the update
 * question is put together from both. A slot with a partner ending in _data runs once for each row
 * of that partner and fetches its columns by name. The columns are QVariant where the tested
 * functions must also cope with a value that is no text or is absent.
 */
#include <QtTest>

#include "panel/shell/update_versions.h"

class TestUpdateVersions : public QObject {
  Q_OBJECT

 private slots:
  void versions_compare_piece_by_piece_data() {
    QTest::addColumn<QVariant>("current_ver");
    QTest::addColumn<QVariant>("new_ver");
    QTest::addColumn<int>("order");
    QTest::newRow("equal") << QVariant("1.2.3") << QVariant("1.2.3") << 0;
    // The missing third piece is not read as 0: 1.2 ranks below 1.2.0 instead of tying with it.
    QTest::newRow("a beginning is lower") << QVariant("1.2") << QVariant("1.2.0") << -1;
    QTest::newRow("numbers, not texts") << QVariant("1.10") << QVariant("1.9") << 1;
    QTest::newRow("first difference decides") << QVariant("2.0") << QVariant("1.99.99") << 1;
    QTest::newRow("leading zeros") << QVariant("01.02") << QVariant("1.2") << 0;
    QTest::newRow("longer than any integer type")
        << QVariant("1.123456789012345678901234567890") << QVariant("1.123456789012345678901234567891") << -1;
    // One piece that is no plain number spoils the whole version, and a spoilt side makes the
    // result 0 whatever the other side holds.
    QTest::newRow("letters make both 0.0.0") << QVariant("1.2a") << QVariant("1.3") << 0;
    QTest::newRow("either side counts") << QVariant("1.2") << QVariant("2.x") << 0;
    QTest::newRow("empty piece") << QVariant("1..2") << QVariant("1.3") << 0;
    QTest::newRow("not text") << QVariant(1.2) << QVariant("1.3") << 0;
  }
  void versions_compare_piece_by_piece() {
    QFETCH(QVariant, current_ver);
    QFETCH(QVariant, new_ver);
    QFETCH(int, order);
    QCOMPARE(compare_versions(current_ver, new_ver), order);
    // Swapping the arguments must flip the sign, so a row with 1 also checks -1, and a tie must
    // stay a tie.
    QCOMPARE(compare_versions(new_ver, current_ver), -order);
  }

  void change_log_lines_data() {
    QTest::addColumn<QVariant>("chang");
    QTest::addColumn<QString>("text");
    QTest::newRow("list") << QVariant(QVariantList{"Faster start", "New icons"})
                          << "  1. Faster start\n  2. New icons";
    // An empty list gives empty text, while empty text and an absent value give the fallback
    // sentence.
    QTest::newRow("empty list") << QVariant(QVariantList{}) << "";
    QTest::newRow("text") << QVariant("Bug fixes") << "Bug fixes";
    QTest::newRow("empty text") << QVariant("") << "No changelog available.";
    QTest::newRow("absent") << QVariant() << "No changelog available.";
  }
  void change_log_lines() {
    QFETCH(QVariant, chang);
    QFETCH(QString, text);
    QCOMPARE(change_log_text(chang), text);
  }

  void question_text() {
    QCOMPARE(update_question_text("1.2", "1.3", QVariantList{"Faster start", "New icons"}, "upgrade"),
             QStringLiteral("Current Version : 1.2\nNew Version     : 1.3\n\nWhat's New:\n"
                            "  1. Faster start\n  2. New icons\n\nDo you want to upgrade?"));
    QCOMPARE(update_question_text(QVariant(), "1.3", QVariant(), "upgrade"),
             QStringLiteral("Current Version : N/A\nNew Version     : 1.3\n\nWhat's New:\n"
                            "No changelog available.\n\nDo you want to upgrade?"));
  }
};

QTEST_MAIN(TestUpdateVersions)
#include "test_update_versions.moc"
