/*
 * Checks an overlay with a spinner and a message that is laid over a page and blocks it. attach_to
 * makes the overlay a child of the page, places it, shows it and starts the spinner; hide_page and
 * show_page pause and resume it there, and detach takes it off again. Visibility and the spinner's
 * timer must change together, so most tests check both. Because the page becomes the overlay's
 * parent, the order in which the two are declared matters in these tests.
 */
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "panel/widgets/dotspinner.h"
#include "panel/widgets/loadingwindow.h"

namespace {
// An alpha of 0 makes the background invisible, but the overlay still takes the clicks, as the
// last test checks.
const QString kTransparent = QStringLiteral("rgba(26, 95, 199, 0)");
}

class TestLoadingWindow : public QObject {
  Q_OBJECT

 private slots:
  void defaults();
  void attach_position_data();
  void attach_position();
  void attach_shows_and_spins();
  void attach_to_same_page_changes_nothing();
  void attach_to_null_changes_nothing();
  void attach_elsewhere_moves_the_overlay();
  void show_page_keeps_text_when_empty();
  void detach_leaves_the_page();
  void detach_when_detached_does_nothing();
  void covered_widgets_get_no_touches();
};

void TestLoadingWindow::defaults() {
  LoadingWindow overlay;
  QCOMPARE(overlay.size(), QSize(1280, 600));
  QCOMPARE(overlay.label->text(), QStringLiteral("Loading... Please wait"));
  QCOMPARE(overlay.label->font().family(), QStringLiteral("Arial"));
  QCOMPARE(overlay.label->font().pointSize(), 16);
  QVERIFY(overlay.label->font().bold());
  QCOMPARE(overlay.spinner->parentWidget()->size(), QSize(240, 240));
  // With this attribute set, mouse events would pass through to the page beneath.
  QVERIFY(!overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
  QVERIFY(!overlay.spinner->timer->isActive());
  QVERIFY(overlay.attached_page() == nullptr);
}

// x is page width - 881 and y is (page height - 600) / 2 in whole pixels, neither below 0. A page
// of 1000 x 701 gives 119 and 101 / 2 = 50; a width of 873 would give -8 and a height of 500 would
// give -50, and both become 0.
void TestLoadingWindow::attach_position_data() {
  QTest::addColumn<QSize>("page");
  QTest::addColumn<QPoint>("position");
  QTest::newRow("narrower page starts at 0") << QSize(873, 600) << QPoint(0, 0);
  QTest::newRow("wider page aligns right edges") << QSize(1000, 600) << QPoint(119, 0);
  QTest::newRow("taller page centres vertically") << QSize(1000, 701) << QPoint(119, 50);
  QTest::newRow("lower page starts at the top") << QSize(900, 500) << QPoint(19, 0);
}

void TestLoadingWindow::attach_position() {
  QFETCH(QSize, page);
  QFETCH(QPoint, position);
  QWidget host;
  host.resize(page);
  // Declared after the host on purpose of lifetime: attaching makes the overlay a child of the
  // host, and a host destroyed first would delete this stack object. Destroyed first, the overlay
  // removes itself from the host.
  LoadingWindow overlay(nullptr, 881, 600, kTransparent);
  overlay.attach_to(&host);
  QCOMPARE(overlay.pos(), position);
  QCOMPARE(overlay.size(), QSize(881, 600));
}

void TestLoadingWindow::attach_shows_and_spins() {
  QWidget host;
  host.resize(1000, 600);
  auto* other = new QWidget(&host);
  LoadingWindow overlay(nullptr, 881, 600, kTransparent);
  overlay.attach_to(&host);
  other->raise();  // a later sibling must not hide a re-attached overlay
  // A child is visible only once its window is, so the host has to be shown before the check
  // below.
  host.show();
  QCOMPARE(overlay.parentWidget(), &host);
  QVERIFY(overlay.isVisible());
  // The overlay must be embedded in the page and not float as a window of its own.
  QVERIFY(!overlay.isWindow());
  QCOMPARE(overlay.spinner->timer->interval(), 16);
  QVERIFY(overlay.spinner->timer->isActive());
}

void TestLoadingWindow::attach_to_same_page_changes_nothing() {
  QWidget host;
  host.resize(1000, 600);
  host.show();
  LoadingWindow overlay(nullptr, 881, 600, kTransparent);
  overlay.attach_to(&host);
  overlay.hide_page();
  QVERIFY(!overlay.isVisible());
  QVERIFY(!overlay.spinner->timer->isActive());
  // Attaching to the page it is already on does nothing, so an overlay hidden there stays hidden
  // with its spinner stopped. Callers need show_page to bring it back.
  overlay.attach_to(&host);
  QVERIFY(!overlay.isVisible());
  QVERIFY(!overlay.spinner->timer->isActive());
  QCOMPARE(overlay.attached_page(), &host);
  overlay.show_page();
  QVERIFY(overlay.isVisible());
  QVERIFY(overlay.spinner->timer->isActive());
}

void TestLoadingWindow::attach_to_null_changes_nothing() {
  LoadingWindow overlay;
  // The overlay stays detached, and above all is not shown, since without a parent it would open
  // as a window.
  overlay.attach_to(nullptr);
  QVERIFY(overlay.attached_page() == nullptr);
  QVERIFY(!overlay.isVisible());
  QVERIFY(!overlay.spinner->timer->isActive());
}

void TestLoadingWindow::attach_elsewhere_moves_the_overlay() {
  QWidget first;
  first.resize(873, 600);
  QWidget second;
  second.resize(1000, 600);
  second.show();
  LoadingWindow overlay(nullptr, 881, 600, kTransparent);
  overlay.attach_to(&first);
  // Moves straight from one page to the other without detach. The position is worked out anew for
  // the second page: 0 on the 873 wide one, 1000 - 881 = 119 here.
  overlay.attach_to(&second);
  QCOMPARE(overlay.parentWidget(), &second);
  QVERIFY(first.findChildren<LoadingWindow*>().isEmpty());
  QCOMPARE(overlay.pos(), QPoint(119, 0));
  QVERIFY(overlay.isVisible());
}

void TestLoadingWindow::show_page_keeps_text_when_empty() {
  QWidget host;
  host.show();
  LoadingWindow overlay;
  overlay.attach_to(&host);
  overlay.set_message(QStringLiteral("Connecting to ECU...."));
  overlay.hide_page();
  // Without an argument the last message stays, even one set before hiding.
  overlay.show_page();
  QCOMPARE(overlay.label->text(), QStringLiteral("Connecting to ECU...."));
  // The second argument is the spinner's frame rate: 1000 / 30 gives the 33 ms checked below.
  overlay.show_page(QStringLiteral("Getting PID..."), 30);
  QCOMPARE(overlay.label->text(), QStringLiteral("Getting PID..."));
  QCOMPARE(overlay.spinner->timer->interval(), 33);
}

void TestLoadingWindow::detach_leaves_the_page() {
  QWidget host;
  host.show();
  LoadingWindow overlay;
  overlay.attach_to(&host);
  // Undoes the whole attachment: no parent, not visible, spinner stopped.
  overlay.detach();
  QVERIFY(overlay.parentWidget() == nullptr);
  QVERIFY(overlay.attached_page() == nullptr);
  QVERIFY(!overlay.isVisible());
  QVERIFY(!overlay.spinner->timer->isActive());
  // Shown while detached it would become a window of its own.
  overlay.show_page(QStringLiteral("late"));
  QVERIFY(!overlay.isVisible());
  // The text is taken over even though nothing is shown, so it is there at the next attachment.
  QCOMPARE(overlay.label->text(), QStringLiteral("late"));
}

void TestLoadingWindow::detach_when_detached_does_nothing() {
  QWidget owner;
  LoadingWindow overlay(&owner);  // a parent given at construction is not an attachment
  // No page was attached, so the parent must stay; clearing it would take the overlay away from
  // its owner.
  overlay.detach();
  QCOMPARE(overlay.parentWidget(), &owner);
}

void TestLoadingWindow::covered_widgets_get_no_touches() {
  QWidget page;
  page.resize(1000, 600);
  auto* button = new QPushButton(QStringLiteral("beneath"), &page);
  // The overlay covers x from 119 to the right edge and the full height, so the button lies
  // entirely beneath it.
  button->setGeometry(400, 250, 200, 100);
  QSignalSpy clicks(button, &QPushButton::clicked);
  LoadingWindow overlay(nullptr, 881, 600, kTransparent);
  overlay.attach_to(&page);
  page.show();
  QVERIFY(QTest::qWaitForWindowExposed(&page));
  const QPoint centre = button->geometry().center();

  // The click goes to the window and not to the button, so Qt itself looks up the topmost widget
  // at that point. Sent to the button directly, it would bypass the overlay.
  QTest::mouseClick(page.windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
  QCOMPARE(clicks.count(), 0);

  overlay.hide_page();
  // The same click now arrives, which shows that the overlay and not a wrong position kept the
  // first one away.
  QTest::mouseClick(page.windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
  QCOMPARE(clicks.count(), 1);
}

QTEST_MAIN(TestLoadingWindow)
#include "test_loadingwindow.moc"
