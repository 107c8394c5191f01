/*
 * Opens one message box through the guard and, from inside its event loop, asks for a second one,
 * which must be refused without being shown.
 */
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include "panel/shell/dialog_guard.h"

class TestDialogGuard : public QObject {
  Q_OBJECT

 private slots:
  void second_box_is_skipped_while_one_is_open();
};

void TestDialogGuard::second_box_is_skipped_while_one_is_open() {
  QMessageBox first(QMessageBox::Information, "First", "first");
  QMessageBox second(QMessageBox::Warning, "Second", "second");
  bool active_inside = false;
  // Starts with a value, so finding it empty later proves that the nested call ran and was
  // refused.
  std::optional<int> nested_result = 42;
  QTimer::singleShot(0, &first, [&] {
    active_inside = dialogs::_dialog_active();
    nested_result = dialogs::_safe_show_dialog(&second);
    // Without this the first box would wait for a user.
    first.done(QMessageBox::Ok);
  });
  const std::optional<int> result = dialogs::_safe_show_dialog(&first);
  QVERIFY(active_inside);
  QVERIFY(!nested_result.has_value());
  QCOMPARE(result, std::optional<int>(QMessageBox::Ok));
  QVERIFY(!dialogs::_dialog_active());
  QVERIFY(!second.isVisible());
}

QTEST_MAIN(TestDialogGuard)
#include "test_dialog_guard.moc"
