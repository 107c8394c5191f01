/*
 * Checks the exact text the panel writes for JSON: a space after each colon and comma, members in
 * the order given, and non-ASCII characters escaped. Whole strings are compared, so a change in
 * spacing or order fails even if the JSON means the same.
 */
#include <QtTest>

#include "panel/base/panel_json.h"

using nlohmann::ordered_json;

class TestPanelJson : public QObject {
  Q_OBJECT

 private slots:
  void text_form_data();
  void text_form();
  void command_text();
};

void TestPanelJson::text_form_data() {
  QTest::addColumn<QString>("document");  // parsed, then written back
  QTest::addColumn<QString>("expected");
  QTest::newRow("members in the order given")
      << R"({"TYP":2,"CMD":1,"DATA":{"method":"status"}})"
      << R"({"TYP": 2, "CMD": 1, "DATA": {"method": "status"}})";
  // ordered_json keeps insertion order; the library's default json type would write A before Z.
  QTest::newRow("order is not sorted") << R"({"Z":1,"A":2})" << R"({"Z": 1, "A": 2})";
  QTest::newRow("arrays take a space too") << R"({"L":[1,"a",true,null]})"
                                           << R"({"L": [1, "a", true, null]})";
  QTest::newRow("empty containers") << R"({"O":{},"L":[]})" << R"({"O": {}, "L": []})";
  // The bytes c2 b0 are the degree sign, U+00B0. The literal is split before the C because C is a
  // hex digit and would otherwise be read as part of the escape.
  QTest::newRow("non-ASCII escaped") << "{\"unit\":\"\xc2\xb0" "C\"}" << R"({"unit": "\u00b0C"})";
  QTest::newRow("quotes escaped") << R"({"k\"":"a\"b"})" << R"({"k\"": "a\"b"})";
  // 1.0 has to stay a fraction and not shrink to 1.
  QTest::newRow("fractions kept") << R"({"v":812.5,"w":1.0})" << R"({"v": 812.5, "w": 1.0})";
}

void TestPanelJson::text_form() {
  QFETCH(QString, document);
  QFETCH(QString, expected);
  const auto parsed = ordered_json::parse(document.toStdString());
  QCOMPARE(QString::fromStdString(panel_json_text(parsed)), expected);
}

void TestPanelJson::command_text() {
  QCOMPARE(QString::fromStdString(panel_command_text(1, 3)), QStringLiteral(R"({"TYP": 1, "CMD": 3})"));
  QCOMPARE(QString::fromStdString(panel_command_text(1, 11)), QStringLiteral(R"({"TYP": 1, "CMD": 11})"));
}

QTEST_MAIN(TestPanelJson)
#include "test_panel_json.moc"
