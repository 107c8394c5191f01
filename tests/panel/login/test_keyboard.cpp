#include <QGridLayout>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "panel/widgets/login.h"
#include "panel/widgets/touch_sizes.h"
#include "panel/widgets/virtualkeyboard.h"
#include "panel_form_fixture.h"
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

// What a button's text shows on the screen: Qt draws "&&" as "&" and takes a
// lone "&" for the mark of a shortcut, drawing nothing for it.
QString drawn_text(const QString& text) {
  QString drawn;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&') && ++i == text.size()) break;
    drawn.append(text[i]);
  }
  return drawn;
}

// Pixels inside the key's border that are clearly not its grey: the drawn label.
int label_pixels(QPushButton* key) {
  const QImage image = key->grab().toImage();
  const QRect inside = image.rect().adjusted(8, 8, -8, -8);
  const QColor grey(0x84, 0x84, 0x84);
  int count = 0;
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - grey.red()) + std::abs(c.green() - grey.green()) +
              std::abs(c.blue() - grey.blue()) > 90)
        ++count;
    }
  return count;
}

// The keys that type a character (not Shift, the layer key, Space, Backspace).
bool is_character_key(const QString& label) { return label.size() == 1 && label != QStringLiteral("⌫"); }

}  // namespace

class TestKeyboard : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    form = std::make_unique<panel_test::FormWindow>();
    validateLogin(&form->ui.login, QStringLiteral("/opt/quarn/configs/log.json"), &form->window);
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
    QTest::newRow("layer key") << VirtualKeyboard::kToSymbols << 3 << 7 << 3;
  }
  void keys_sit_in_their_grid_cells() {
    QFETCH(QString, label);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, span);
    const Cell cell = cell_of(*form->ui.login.virtual_keyboard, label);
    QCOMPARE(cell.row, row);
    QCOMPARE(cell.column, column);
    QCOMPARE(cell.column_span, span);
  }

  void keys_emit_what_they_show() {
    QSignalSpy pressed(form->ui.login.virtual_keyboard, &VirtualKeyboard::keyPressed);
    form->ui.login.virtual_keyboard->key("q")->click();
    form->ui.login.virtual_keyboard->key("Space")->click();
    form->ui.login.virtual_keyboard->key("⌫")->click();
    form->ui.login.virtual_keyboard->key("Shift")->click();
    QCOMPARE(pressed.size(), 3);
    QCOMPARE(pressed[0][0].toString(), QStringLiteral("q"));
    QCOMPARE(pressed[1][0].toString(), QStringLiteral(" "));
    QCOMPARE(pressed[2][0].toString(), QStringLiteral("BACKSPACE"));
  }

  void shift_gives_symbols_and_upper_case_until_touched_again() {
    set_active_field(&form->ui.login, form->ui.ltdPassword);
    form->ui.login.virtual_keyboard->key("Shift")->click();
    QVERIFY(form->ui.login.virtual_keyboard->shift_on);
    QVERIFY(form->ui.login.virtual_keyboard->key("Shift▲"));
    QVERIFY(!form->ui.login.virtual_keyboard->key("1"));
    for (const char* label : {"!", "@", "#", "$", "%", "^", "&", "*", "(", ")", "A", "Z"})
      form->ui.login.virtual_keyboard->key(label)->click();
    QCOMPARE(form->ui.ltdPassword->text(), QStringLiteral("!@#$%^&*()AZ"));
    form->ui.login.virtual_keyboard->key("Shift▲")->click();
    form->ui.login.virtual_keyboard->key("1")->click();
    form->ui.login.virtual_keyboard->key("z")->click();
    QCOMPARE(form->ui.ltdPassword->text(), QStringLiteral("!@#$%^&*()AZ1z"));
  }

  // The four states of the keyboard (layer, Shift): every key draws a label
  // on the screen, and a character key types what it shows.
  void every_key_shows_what_it_types_data() {
    QTest::addColumn<bool>("symbols");
    QTest::addColumn<bool>("shift");
    QTest::newRow("letters") << false << false;
    QTest::newRow("letters with Shift") << false << true;
    QTest::newRow("symbols") << true << false;
    QTest::newRow("symbols with Shift") << true << true;
  }
  void every_key_shows_what_it_types() {
    QFETCH(bool, symbols);
    QFETCH(bool, shift);
    VirtualKeyboard* keyboard = show_keyboard();
    set_state(keyboard, symbols, shift);
    QSignalSpy pressed(keyboard, &VirtualKeyboard::keyPressed);
    const QList<QPushButton*> keys = keyboard->key_buttons();
    QCOMPARE(keys.size(), symbols ? 32 + 4 : 36 + 4);
    for (QPushButton* key : keys) {
      const QString shown = drawn_text(key->text());
      QVERIFY2(!shown.trimmed().isEmpty(), qPrintable("a key without a label: " + key->text()));
      QVERIFY2(label_pixels(key) > 2, qPrintable("nothing drawn on the key " + shown));
      if (!is_character_key(shown)) continue;
      pressed.clear();
      key->click();
      QCOMPARE(pressed.size(), 1);
      QCOMPARE(pressed[0][0].toString(), shown);
    }
  }

  // Between the two layers and Shift the keys type all of printable ASCII.
  void every_printable_character_has_a_key() {
    VirtualKeyboard* keyboard = form->ui.login.virtual_keyboard;
    QSignalSpy pressed(keyboard, &VirtualKeyboard::keyPressed);
    for (const bool symbols : {false, true})
      for (const bool shift : {false, true}) {
        set_state(keyboard, symbols, shift);
        for (QPushButton* key : keyboard->key_buttons()) key->click();
      }
    QSet<QString> typed;
    for (const QList<QVariant>& signal : pressed) typed.insert(signal[0].toString());
    for (char c = 0x20; c <= 0x7E; ++c)
      QVERIFY2(typed.contains(QString(QLatin1Char(c))), qPrintable(QStringLiteral("no key for '%1'").arg(c)));
  }

  // On the login page at 1024 x 600 every key of both layers is as tall as a
  // finger needs, lies inside the keyboard, and touches no other key.
  void keys_are_finger_sized_in_both_layers() {
    VirtualKeyboard* keyboard = show_keyboard();
    const QRect frame = form->ui.frame_2->rect();
    QVERIFY(frame.contains(keyboard->geometry()));
    for (const bool symbols : {false, true}) {
      set_state(keyboard, symbols, false);
      const QList<QPushButton*> keys = keyboard->key_buttons();
      for (QPushButton* key : keys) {
        const QString name = drawn_text(key->text());
        QVERIFY2(key->height() >= kTouchTargetHeight, qPrintable(name));
        QVERIFY2(key->width() >= kTouchTargetHeight, qPrintable(name));
        QVERIFY2(keyboard->rect().contains(key->geometry()), qPrintable(name));
        for (QPushButton* other : keys)
          QVERIFY2(other == key || !other->geometry().intersects(key->geometry()),
                   qPrintable(name + " overlaps " + drawn_text(other->text())));
      }
    }
  }

  void the_layer_key_switches_and_keeps_shift() {
    VirtualKeyboard* keyboard = form->ui.login.virtual_keyboard;
    set_active_field(&form->ui.login, form->ui.ltdPassword);
    QSignalSpy pressed(keyboard, &VirtualKeyboard::keyPressed);
    keyboard->key("Shift")->click();
    keyboard->key(VirtualKeyboard::kToSymbols)->click();
    QVERIFY(keyboard->symbols_on && keyboard->shift_on);
    QVERIFY(!keyboard->key("a") && !keyboard->key("A") && !keyboard->key("1"));
    QVERIFY(keyboard->key("Shift▲"));
    for (const char* label : {"-", "_", ".", "&", "~"}) keyboard->key(label)->click();
    keyboard->key(VirtualKeyboard::kToLetters)->click();
    QVERIFY(!keyboard->symbols_on && keyboard->shift_on);
    keyboard->key("G")->click();
    QCOMPARE(form->ui.ltdPassword->text(), QStringLiteral("-_.&~G"));
    // The layer key itself types nothing.
    QCOMPARE(pressed.size(), 6);
  }

  void shift_upper_cases_letters_from_any_source() {
    set_active_field(&form->ui.login, form->ui.ltdUsername);
    form->ui.login.virtual_keyboard->toggle_shift();
    handle_key_press(&form->ui.login, QStringLiteral("b"));
    handle_key_press(&form->ui.login, QStringLiteral("4"));
    QCOMPARE(form->ui.ltdUsername->text(), QStringLiteral("B4"));
  }

  void backspace_deletes_the_selection_or_one_character() {
    set_active_field(&form->ui.login, form->ui.ltdUsername);
    form->ui.ltdUsername->setText(QStringLiteral("admin"));
    form->ui.ltdUsername->setCursorPosition(5);
    handle_key_press(&form->ui.login, QStringLiteral("BACKSPACE"));
    QCOMPARE(form->ui.ltdUsername->text(), QStringLiteral("admi"));
    form->ui.ltdUsername->setSelection(1, 2);
    handle_key_press(&form->ui.login, QStringLiteral("⌫"));
    QCOMPARE(form->ui.ltdUsername->text(), QStringLiteral("ai"));
    form->ui.ltdUsername->setSelection(0, 1);
    handle_key_press(&form->ui.login, QStringLiteral("x"));
    QCOMPARE(form->ui.ltdUsername->text(), QStringLiteral("xi"));
  }

  void keys_without_an_active_field_do_nothing() {
    QVERIFY(!form->ui.login.active_field);
    form->ui.login.virtual_keyboard->key("a")->click();
    handle_key_press(&form->ui.login, QStringLiteral("BACKSPACE"));
    QVERIFY(form->ui.ltdUsername->text().isEmpty());
    QVERIFY(form->ui.ltdPassword->text().isEmpty());
  }

  void focus_makes_a_field_active_and_highlights_it() {
    QFocusEvent focus_in(QEvent::FocusIn);
    QCoreApplication::sendEvent(form->ui.ltdPassword, &focus_in);
    QCOMPARE(form->ui.login.active_field, form->ui.ltdPassword);
    QVERIFY(form->ui.ltdPassword->styleSheet().contains("2px solid #00cccc"));
    QVERIFY(form->ui.ltdUsername->styleSheet().contains("1px solid gray"));
  }

  void reopening_empties_the_fields_and_hides_the_password() {
    set_active_field(&form->ui.login, form->ui.ltdPassword);
    form->ui.ltdUsername->setText("admin");
    form->ui.ltdPassword->setText("secret");
    toggle_password(&form->ui.login);
    QCOMPARE(form->ui.ltdPassword->echoMode(), QLineEdit::Normal);
    VirtualKeyboard* keyboard = form->ui.login.virtual_keyboard;
    validateLogin(&form->ui.login, QStringLiteral("/opt/quarn/configs/log.json"), &form->window);
    QVERIFY(form->ui.ltdUsername->text().isEmpty() && form->ui.ltdPassword->text().isEmpty());
    QCOMPARE(form->ui.ltdPassword->echoMode(), QLineEdit::Password);
    QCOMPARE(form->ui.login.virtual_keyboard, keyboard);
    QCOMPARE(form->ui.login.active_field, form->ui.ltdPassword);
    // One eye connection: a click shows the password, it does not flip twice.
    form->ui.btneye->click();
    QCOMPARE(form->ui.ltdPassword->echoMode(), QLineEdit::Normal);
  }

 private:
  // The keyboard on the shown login page, laid out.
  VirtualKeyboard* show_keyboard() {
    form->show_page(form->ui.page_7);
    if (!QTest::qWaitForWindowExposed(&form->window)) qFatal("the window is not shown");
    QCoreApplication::processEvents();
    return form->ui.login.virtual_keyboard;
  }
  // Touches the layer key and Shift until the keyboard is in that state.
  static void set_state(VirtualKeyboard* keyboard, bool symbols, bool shift) {
    if (keyboard->symbols_on != symbols) keyboard->toggle_symbols();
    if (keyboard->shift_on != shift) keyboard->toggle_shift();
    // The rebuilt keys take their places.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    keyboard->layout()->activate();
    QCoreApplication::processEvents();
  }

  std::unique_ptr<panel_test::FormWindow> form;
};

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
