// The document overlay and view: page and zoom buttons, unreadable files,
// messages for missing documents and refused paths.
#include <QLabel>
#include <QListWidget>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include "dtc_doc_writer.h"
#include "page_test_support.h"
#include "panel/pages/configs_location.h"
#include "panel/pages/infopage.h"
#include "panel/pages/pdfviewer.h"
#include "panel/widgets/ui_form.h"

// Checks the PDF view and the overlay that holds it against real documents written into a
// temporary folder. initTestCase builds the form and a three-page document once; init then gives
// each test a new page widget and an unlocked sidebar and points the configs folder at the
// temporary one. The viewer tests use a local PDFViewer, while the overlay tests attach an
// InfoPage to the page and do not delete it themselves. Files stay in the folder from one test to
// the next, so a test writes or removes those its result depends on.
class TestDocumentViewer : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void page_buttons_stay_within_the_document();
  void zoom_steps_in_double_arithmetic();
  void unreadable_file_gives_an_empty_view_data();
  void unreadable_file_gives_an_empty_view();
  void overlay_shows_the_engine_types_document();
  void overlay_message_when_not_available_data();
  void overlay_message_when_not_available();
  void overlay_follows_the_page_size();
  void close_unlocks_and_deletes_the_overlay();

 private:
  QString three_pages;
  QTemporaryDir dir;
  QWidget window;
  Ui_Form ui;
  QWidget* page = nullptr;
};

void TestDocumentViewer::initTestCase() {
  QVERIFY(dir.isValid());
  three_pages = dir.filePath("three.pdf");
  QVERIFY(write_text_document(three_pages, "Three", {"first", "second", "third"}));
  ui.setupUi(&window);
  window.resize(1024, 600);
  // A child widget counts as visible only when its window is shown too, and the overlay tests
  // check isVisible.
  window.show();
}

// Runs before each test and each data row. The sidebar parts are enabled by hand because a test
// that opens the overlay can end with them still locked.
void TestDocumentViewer::init() {
  override_configs_dir(dir.path());
  ui.sidebar_enabled = true;
  ui.listWidget->setEnabled(true);
  ui.btnSetting->setEnabled(true);
  page = new QWidget(&window);
  page->resize(873, 580);
  page->show();
}

void TestDocumentViewer::cleanup() {
  // Deleting the page takes its child widgets along. Deletions that were only posted are then
  // delivered here, so that none is left over for the next test.
  delete page;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  override_configs_dir(QString());
}

void TestDocumentViewer::page_buttons_stay_within_the_document() {
  PDFViewer viewer(three_pages);
  QCOMPARE(viewer.pdf_document->pageCount(), 3);
  QCOMPARE(viewer.pdf_viewer->pageMode(), QPdfView::PageMode::MultiPage);

  viewer.prev_button->click();
  QCOMPARE(viewer.current_page, 0);
  // Page numbers count from 0, so three pages end at 2: the presses give 1, then 2, and the third
  // stays at 2.
  const QList<int> expected = {1, 2, 2};
  for (int page_index : expected) {
    viewer.next_button->click();
    QCOMPARE(viewer.current_page, page_index);
    // The counter and the view's own navigator are both compared, as one could move without the
    // other.
    QCOMPARE(viewer.pdf_viewer->pageNavigator()->currentPage(), page_index);
  }
  viewer.prev_button->click();
  QCOMPARE(viewer.current_page, 1);
  QCOMPARE(viewer.pdf_viewer->pageNavigator()->currentPage(), 1);
}

void TestDocumentViewer::zoom_steps_in_double_arithmetic() {
  PDFViewer viewer(three_pages);
  QCOMPARE(viewer.pdf_viewer->zoomMode(), QPdfView::ZoomMode::Custom);
  for (int i = 0; i < 5; ++i) viewer.zoom_in_button->click();
  // Five steps of 0.1 from 1.0 give 1.5 only up to rounding, hence the tolerance.
  QVERIFY(qAbs(viewer.zoom_factor - 1.5) < 1e-9);
  QCOMPARE(viewer.pdf_viewer->zoomFactor(), viewer.zoom_factor);

  // A second viewer starts again at 1.0 instead of the 1.5 reached above.
  PDFViewer fresh(three_pages);
  QList<double> factors;
  for (int press = 1; press <= 9; ++press) {
    fresh.zoom_out_button->click();
    factors.append(fresh.zoom_factor);
  }
  // factors[n] holds the factor after press n + 1. Exact decimals would give 0.3 after seven
  // presses, but doubles leave slightly more, and the test pins that down.
  QVERIFY(factors[6] > 0.3);                 // seventh press: 0.30000000000000016
  QVERIFY(qAbs(factors[7] - 0.2) < 1e-9);    // the eighth still steps
  QCOMPARE(factors[8], factors[7]);          // the ninth does nothing
  QCOMPARE(fresh.pdf_viewer->zoomFactor(), factors[7]);
}

void TestDocumentViewer::unreadable_file_gives_an_empty_view_data() {
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<bool>("exists");
  QTest::newRow("damaged") << QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog") << true;
  QTest::newRow("not a PDF") << QByteArray("hello") << true;
  QTest::newRow("missing") << QByteArray() << false;
}

void TestDocumentViewer::unreadable_file_gives_an_empty_view() {
  QFETCH(QByteArray, content);
  QFETCH(bool, exists);
  const QString path = dir.filePath("broken.pdf");
  // The rows share one path, so without this the "missing" row would find the file of the row
  // before it.
  QFile::remove(path);
  if (exists) QVERIFY(write_text_file(path, content));
  PDFViewer viewer(path);
  QCOMPARE(viewer.pdf_document->pageCount(), 0);
  // With no pages neither button may move the counter off 0, while zooming still works and goes
  // from 1.0 to 1.1.
  viewer.next_button->click();
  viewer.prev_button->click();
  viewer.zoom_in_button->click();
  QCOMPARE(viewer.current_page, 0);
  QVERIFY(qAbs(viewer.zoom_factor - 1.1) < 1e-9);
}

void TestDocumentViewer::overlay_shows_the_engine_types_document() {
  QVERIFY(write_text_file(dir.filePath("config.json"), R"({"can_port": {"Engine_type": "Maruti"}})"));
  // The same code is written for two engine types with three pages and one page, so the page count
  // tells which folder was read.
  QVERIFY(write_text_document(dir.filePath("dtc/Maruti/P0300.pdf"), "P0300", {"a", "b", "c"}));
  QVERIFY(write_text_document(dir.filePath("dtc/Jeep/P0300.pdf"), "P0300", {"a"}));
  auto* overlay = new InfoPage();
  QCOMPARE(overlay->content_frame->size(), QSize(819, 540));
  overlay->attach_to(page);
  overlay->show_pdf(&ui, "P0300");

  QVERIFY(overlay->pdf_viewer);
  QCOMPARE(overlay->pdf_viewer->pdf_document->pageCount(), 3);  // Maruti's, not Jeep's
  QCOMPARE(overlay->content_layout->indexOf(overlay->pdf_viewer), 0);
  QCOMPARE(overlay->content_layout->indexOf(overlay->close_button), 1);
  QVERIFY(overlay->isVisible());
  QVERIFY(!ui.sidebar_enabled);
  QVERIFY(!ui.listWidget->isEnabled());
  QVERIFY(!ui.btnSetting->isEnabled());
}

void TestDocumentViewer::overlay_message_when_not_available_data() {
  QTest::addColumn<QByteArray>("config");
  QTest::addColumn<QString>("code");
  // A document is present at every place a refused path would reach.
  QTest::newRow("no such document") << QByteArray(R"({"can_port": {"Engine_type": "Maruti"}})") << "P0420";
  QTest::newRow("no engine type") << QByteArray(R"({"can_port": {}})") << "P0300";
  QTest::newRow("empty engine type") << QByteArray(R"({"can_port": {"Engine_type": ""}})") << "P0300";
  QTest::newRow("broken config") << QByteArray("{\"can_port\": {") << "P0300";
  // An empty config means that the test body writes no config.json at all.
  QTest::newRow("missing config") << QByteArray() << "P0300";
  // Joined to the documents folder this would be dtc/../outside/P0300.pdf, which is the
  // outside/P0300.pdf that the test body writes.
  QTest::newRow("engine type leaves the folder")
      << QByteArray(R"({"can_port": {"Engine_type": "../outside"}})") << "P0300";
  // The doubled slash in dtc/Maruti//P0300.pdf would still reach the document, so its absence
  // cannot explain the message.
  QTest::newRow("engine type with a slash")
      << QByteArray(R"({"can_port": {"Engine_type": "Maruti/"}})") << "P0300";
  QTest::newRow("code leaves the folder")
      << QByteArray(R"({"can_port": {"Engine_type": "Jeep"}})") << "../Maruti/P0300";
  QTest::newRow("code as rich text")
      << QByteArray(R"({"can_port": {"Engine_type": "Maruti"}})") << "<b>P0300</b>";
}

void TestDocumentViewer::overlay_message_when_not_available() {
  QFETCH(QByteArray, config);
  QFETCH(QString, code);
  QVERIFY(write_text_document(dir.filePath("dtc/Maruti/P0300.pdf"), "P0300", {"a"}));
  QVERIFY(write_text_document(dir.filePath("outside/P0300.pdf"), "P0300", {"a"}));
  // Removes the config of an earlier row or test, which would otherwise serve the "missing config"
  // row.
  QFile::remove(dir.filePath("config.json"));
  if (!config.isEmpty()) QVERIFY(write_text_file(dir.filePath("config.json"), config));

  auto* overlay = new InfoPage();
  overlay->attach_to(page);
  overlay->show_pdf(&ui, code);

  QVERIFY(!overlay->pdf_viewer);
  QVERIFY(overlay->message_label);
  QCOMPARE(overlay->message_label->text(), "No PDF available for " + code);
  // A label left on automatic format would render the tags of the "code as rich text" row instead
  // of showing them.
  QCOMPARE(overlay->message_label->textFormat(), Qt::PlainText);
  QCOMPARE(overlay->content_layout->indexOf(overlay->message_label), 0);
  QVERIFY(overlay->isVisible());
}

void TestDocumentViewer::overlay_follows_the_page_size() {
  auto* overlay = new InfoPage();
  overlay->attach_to(page);
  QCOMPARE(overlay->geometry(), QRect(QPoint(0, 0), page->size()));
  page->resize(700, 500);
  // No events are processed after the resize, so the overlay must follow within the page's own
  // resize.
  QCOMPARE(overlay->size(), QSize(700, 500));
}

void TestDocumentViewer::close_unlocks_and_deletes_the_overlay() {
  QVERIFY(write_text_file(dir.filePath("config.json"), R"({"can_port": {"Engine_type": "Maruti"}})"));
  // The QPointer turns null when the overlay is destroyed, so it can be tested afterwards without
  // touching freed memory.
  QPointer<InfoPage> overlay = new InfoPage();
  overlay->attach_to(page);
  overlay->show_pdf(&ui, "Wire");
  overlay->close_button->click();
  QVERIFY(!page->findChild<InfoPage*>());  // off the page at once
  // A deleteLater is carried out by the event loop, which does not run here, so the posted
  // deletion is delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(!overlay);
  QVERIFY(ui.sidebar_enabled);
  QVERIFY(ui.listWidget->isEnabled());
  QVERIFY(ui.btnSetting->isEnabled());
  page->resize(600, 400);  // no filter left behind on the page
}

QTEST_MAIN(TestDocumentViewer)
#include "test_document_viewer.moc"
