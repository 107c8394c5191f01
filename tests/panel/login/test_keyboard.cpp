#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "panel/widgets/login.h"
#include "panel/widgets/ui_form.h"
#include "panel/widgets/virtualkeyboard.h"
#include "panel_test_support.h"

using namespace panel_test;

namespace {

struct Cell {
  int row, column, column_span;
};

Cell cell_of(VirtualKeyboard& keyboard, const QString& label) {
  auto* grid = qobject_cast<QGridLayout*>(keyboard.layout());
  const int index = grid->indexOf(keyboard.key(label));
  int row = -1, column = -1, row_span = 0, column_span = 0;
  grid->getItemPosition(index, &row, &column, &row_span, &column_span);
  return {row, column, column_span};
}

}  // namespace

class TestKeyboard : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    ui = Ui_Form{};
    window = std::make_unique<QWidget>();
    ui.setupUi(window.get());
    validateLogin(&ui, QStringLiteral("/opt/quarn/configs/log.json"), window.get());
  }

  void keys_sit_in_their_grid_cells_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("span");
    QTest::newRow("1") << "1" << 0 << 0 << 1;
    QTest::newRow("0") << "0" << 0 << 9 << 1;
    QTest::newRow("q") << "q" << 1 << 0 << 1;
    QTest::newRow("l") << "l" << 2 << 8 << 1;
    QTest::newRow("m") << "m" << 3 << 6 << 1;
    QTest::newRow("Shift") << "Shift" << 4 << 0 << 2;
    QTest::newRow("Space") << "Space" << 4 << 2 << 6;
    QTest::newRow("Backspace") << "⌫" << 4 << 8 << 2;
  }
  void keys_sit_in_their_grid_cells() {
    QFETCH(QString, label);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, span);
    const Cell cell = cell_of(*ui.virtual_keyboard, label);
    QCOMPARE(cell.row, row);
    QCOMPARE(cell.column, column);
    QCOMPARE(cell.column_span, span);
  }

  void keys_emit_what_they_show() {
    QSignalSpy pressed(ui.virtual_keyboard, &VirtualKeyboard::keyPressed);
    ui.virtual_keyboard->key("q")->click();
    ui.virtual_keyboard->key("Space")->click();
    ui.virtual_keyboard->key("⌫")->click();
    ui.virtual_keyboard->key("Shift")->click();
    QCOMPARE(pressed.size(), 3);
    QCOMPARE(pressed[0][0].toString(), QStringLiteral("q"));
    QCOMPARE(pressed[1][0].toString(), QStringLiteral(" "));
    QCOMPARE(pressed[2][0].toString(), QStringLiteral("BACKSPACE"));
  }

  void shift_gives_symbols_and_upper_case_until_touched_again() {
    set_active_field(&ui, ui.ltdPassword);
    ui.virtual_keyboard->key("Shift")->click();
    QVERIFY(ui.virtual_keyboard->shift_on);
    QVERIFY(ui.virtual_keyboard->key("Shift▲"));
    QVERIFY(!ui.virtual_keyboard->key("1"));
    for (const char* label : {"!", "@", "#", "$", "%", "^", "&", "*", "(", ")", "A", "Z"})
      ui.virtual_keyboard->key(label)->click();
    QCOMPARE(ui.ltdPassword->text(), QStringLiteral("!@#$%^&*()AZ"));
    ui.virtual_keyboard->key("Shift▲")->click();
    ui.virtual_keyboard->key("1")->click();
    ui.virtual_keyboard->key("z")->click();
    QCOMPARE(ui.ltdPassword->text(), QStringLiteral("!@#$%^&*()AZ1z"));
  }

  void shift_upper_cases_letters_from_any_source() {
    set_active_field(&ui, ui.ltdUsername);
    ui.virtual_keyboard->toggle_shift();
    handle_key_press(&ui, QStringLiteral("b"));
    handle_key_press(&ui, QStringLiteral("4"));
    QCOMPARE(ui.ltdUsername->text(), QStringLiteral("B4"));
  }

  void backspace_deletes_the_selection_or_one_character() {
    set_active_field(&ui, ui.ltdUsername);
    ui.ltdUsername->setText(QStringLiteral("admin"));
    ui.ltdUsername->setCursorPosition(5);
    handle_key_press(&ui, QStringLiteral("BACKSPACE"));
    QCOMPARE(ui.ltdUsername->text(), QStringLiteral("admi"));
    ui.ltdUsername->setSelection(1, 2);
    handle_key_press(&ui, QStringLiteral("⌫"));
    QCOMPARE(ui.ltdUsername->text(), QStringLiteral("ai"));
    ui.ltdUsername->setSelection(0, 1);
    handle_key_press(&ui, QStringLiteral("x"));
    QCOMPARE(ui.ltdUsername->text(), QStringLiteral("xi"));
  }

  void keys_without_an_active_field_do_nothing() {
    QVERIFY(!ui.active_field);
    ui.virtual_keyboard->key("a")->click();
    handle_key_press(&ui, QStringLiteral("BACKSPACE"));
    QVERIFY(ui.ltdUsername->text().isEmpty());
    QVERIFY(ui.ltdPassword->text().isEmpty());
  }

  void focus_makes_a_field_active_and_highlights_it() {
    QFocusEvent focus_in(QEvent::FocusIn);
    QCoreApplication::sendEvent(ui.ltdPassword, &focus_in);
    QCOMPARE(ui.active_field, ui.ltdPassword);
    QVERIFY(ui.ltdPassword->styleSheet().contains("2px solid #00cccc"));
    QVERIFY(ui.ltdUsername->styleSheet().contains("1px solid gray"));
  }

  void reopening_empties_the_fields_and_hides_the_password() {
    set_active_field(&ui, ui.ltdPassword);
    ui.ltdUsername->setText("admin");
    ui.ltdPassword->setText("secret");
    toggle_password(&ui);
    QCOMPARE(ui.ltdPassword->echoMode(), QLineEdit::Normal);
    VirtualKeyboard* keyboard = ui.virtual_keyboard;
    validateLogin(&ui, QStringLiteral("/opt/quarn/configs/log.json"), window.get());
    QVERIFY(ui.ltdUsername->text().isEmpty() && ui.ltdPassword->text().isEmpty());
    QCOMPARE(ui.ltdPassword->echoMode(), QLineEdit::Password);
    QCOMPARE(ui.virtual_keyboard, keyboard);
    QCOMPARE(ui.active_field, ui.ltdPassword);
    // One eye connection: a click shows the password, it does not flip twice.
    ui.btneye->click();
    QCOMPARE(ui.ltdPassword->echoMode(), QLineEdit::Normal);
  }

 private:
  std::unique_ptr<QWidget> window;
  Ui_Form ui;
};

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
