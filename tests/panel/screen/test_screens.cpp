// Every page of the panel at 1024 x 600, built as diag-panel builds it and
// walked through by touches: each step takes a picture of the screen and
// checks by geometry that touch targets are tall enough, table headers show
// their whole text, finger scrolling reaches the last row, and waiting
// states keep their texts readable.
//
// The pictures go to $PANEL_SCREENS_DIR (tools/update-screenshots.sh points
// it at docs/screens). Runs in sandbox.sh: /opt/quarn/configs is private.
#include <sodium.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPropertyAnimation>
#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPdfView>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QScroller>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>

#include "common/paths.h"
#include "dtc_doc_writer.h"
#include "panel/base/json_variant.h"
#include "panel/pages/dtctile.h"
#include "panel/pages/dynamicdtcpage.h"
#include "panel/pages/infopage.h"
#include "panel/pages/pdfviewer.h"
#include "panel/pages/settings_table_parts.h"
#include "panel/pages/settings_wait.h"
#include "panel/shell/panel_app.h"
#include "panel/shell/update_flow.h"
#include "panel/shell/update_progress.h"
#include "panel/widgets/dialog_look.h"
#include "panel/widgets/dotspinner.h"
#include "panel/widgets/kinetic_scrolling.h"
#include "panel/widgets/loadingwindow.h"
#include "panel/widgets/togglebutton.h"
#include "panel/widgets/virtualkeyboard.h"
#include "private_broker.h"
#include "screen_checks.h"

using json = nlohmann::ordered_json;
using namespace screen_check;

namespace {

constexpr int kWaitMs = 10000;
const char* const kUser = "admin";
const char* const kPassword = "garage";
// Shown on the live page: enough tiles that the last row lies below the screen.
constexpr int kLiveSensorsShown = 18;

QString configs(const char* name) { return QString::fromLatin1(paths::CONFIG_DIR) + "/" + name; }

bool write_text(const QString& path, const std::string& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

json factory_config() {
  QFile file(QStringLiteral(FACTORY_CONFIG));
  if (!file.open(QIODevice::ReadOnly)) return json();
  return json::parse(file.readAll().toStdString(), nullptr, false);
}

// The factory configuration with the first kLiveSensorsShown live sensors
// shown, and an identified vehicle that supports all of them.
bool write_installation() {
  json config = factory_config();
  if (!config.is_object()) return false;
  json pids = json::object();
  int index = 0;
  for (json& sensor : config["live_page"]["sensors"]) {
    sensor["show"] = index < kLiveSensorsShown ? 1 : 0;
    // The panel's start-up refresh shows what the vehicle supports.
    pids[sensor["name"].get<std::string>()] = index < kLiveSensorsShown ? 1 : 0;
    ++index;
  }
  const json ecu_info = {{"ECU_INFO",
                          {{"VID", "1HGCM82633A004352"},
                           {"CID", "CAL-4711-A"},
                           {"CVN", "1A2B3C4D"},
                           {"ECUNM", "ECM-EngineControl"},
                           {"PROTO", "ISO15765-4 (11-bit)"},
                           {"BR", 500000}}},
                         {"LIVE_PIDS", pids}};
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, kPassword, std::strlen(kPassword), crypto_pwhash_OPSLIMIT_MIN,
                        crypto_pwhash_MEMLIMIT_MIN) != 0)
    return false;
  const json login = {{"usr", kUser}, {"pss", hash}};
  return write_text(configs("config.json"), config.dump(4)) &&
         write_text(configs("ecu_info.json"), ecu_info.dump(4)) &&
         write_text(configs("version.json"), R"({"SVER": "1.0.0"})") &&
         write_text(configs("log.json"), login.dump()) &&
         write_sample_documents(configs("dtc")) > 0;
}

QVariantMap packet(const json& value) { return json_to_variant(value).toMap(); }
QVariantMap status(const char* word, int error) {
  return packet({{"TYP", 1}, {"CMD", 0}, {"ERROR", error}, {"DATA", {{"msg", word}}}});
}

// A press and release at `at` (the centre unless told), as the touch screen's
// unhandled touch reaches the widgets.
void tap(QWidget* widget, std::optional<QPoint> at = std::nullopt) {
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.value_or(widget->rect().center()));
}

// A finger drag upwards over `viewport`, in small steps as a finger moves.
void drag_up(QWidget* viewport, int distance) {
  const QPoint start(viewport->width() / 2, viewport->height() - 20);
  QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
  constexpr int kSteps = 20;
  for (int step = 1; step <= kSteps; ++step) {
    // As the screen delivers it, to the widget the press went to.
    QTest::mouseMove(viewport, start - QPoint(0, distance * step / kSteps));
    QTest::qWait(10);
  }
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, start - QPoint(0, distance));
}

// The scroll area whose widget holds the tiles of `page`.
QScrollArea* tile_area(QWidget* page) {
  for (QScrollArea* area : page->findChildren<QScrollArea*>())
    if (area->isVisible()) return area;
  return nullptr;
}

bool scrolls_with_finger(QAbstractScrollArea* area) {
  return area && ::scrolls_with_finger(area->viewport());
}

// The page area shows through the list: its own colour at `at` (window
// coordinates, a spot with no tile).
bool page_colour_at(const QImage& picture, QPoint at) {
  return picture.pixel(at) == qRgb(0xD9, 0xDE, 0xDE);
}

// The overlay's message lies on its card, and the card is light: black text
// on it reads whatever the page beneath shows.
QStringList unreadable_overlay(const QImage& picture, const LoadingWindow* overlay,
                               const QWidget* window) {
  QStringList faults;
  const QRect card = rect_in(overlay->backdrop, window);
  const QRect message = rect_in(overlay->label, window);
  if (!overlay->backdrop->isVisible()) faults << "no card behind the message";
  if (!card.contains(message)) faults << "message outside its card";
  if (!card.contains(rect_in(overlay->spinner, window))) faults << "spinner outside its card";
  for (const QPoint corner : {card.topLeft() + QPoint(20, 20), card.bottomRight() - QPoint(20, 20)})
    if (luminance(picture.pixel(corner)) < 235)
      faults << QStringLiteral("card not light at %1,%2").arg(corner.x()).arg(corner.y());
  return faults;
}

// A dialog with its title drawn inside it, whole, and its buttons finger sized.
QStringList dialog_faults(QWidget* dialog, const QString& title) {
  QStringList faults;
  auto* bar = dialog->findChild<QLabel*>(QLatin1String(DialogLook::kTitleBarName));
  if (!bar || !bar->isVisible()) {
    faults << "no title inside " + title;
  } else {
    if (bar->text() != title) faults << QStringLiteral("title reads '%1'").arg(bar->text());
    const int needed = bar->fontMetrics().horizontalAdvance(title) + 2 * 14;
    if (bar->width() < needed)
      faults << QStringLiteral("title '%1' needs %2 px, has %3").arg(title).arg(needed).arg(bar->width());
    if (!dialog->rect().contains(bar->geometry())) faults << "title outside " + title;
  }
  if (auto* box = qobject_cast<QMessageBox*>(dialog)) faults << short_buttons(box->buttons());
  if (!dialog->screen()->geometry().contains(dialog->frameGeometry()))
    faults << title + " reaches past the screen";
  return faults;
}

}  // namespace

class TestScreens : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void start_up_wait();
  void home_page();
  void live_page_scrolls_to_its_last_row();
  void dtc_wait_keeps_the_row_marked();
  void dtc_codes_and_a_document();
  void dtc_clear_question();
  void information_page();
  void update_dialogs();
  void login_with_keyboard();
  void settings_tables_fit();

 private:
  QImage shoot(const QString& name);
  // Runs `act` on the next modal window once it shows, from inside its own
  // event loop; false when none showed within the bound.
  void on_next_modal(std::function<void(QWidget*)> act);
  bool modal_handled() const { return pending_modal == nullptr; }
  QStringList keyboard_faults();
  MainForm& ui() { return panel->ui; }

  private_broker::Broker broker{1883};
  std::unique_ptr<PanelApp> panel;
  QString shots_dir;
  QTimer modal_poll;
  std::function<void(QWidget*)> pending_act;
  QWidget* pending_modal = nullptr;
  QStringList faults;  // found inside a dialog's own event loop
  QImage disabled_read_button;
};

// Keys 10 px apart in a row and 8 px between rows, 10 px from the keyboard's
// edges, every column of one width, the full rows of one width.
QStringList TestScreens::keyboard_faults() {
  QStringList out;
  VirtualKeyboard* keyboard = ui().login.virtual_keyboard;
  const auto key_rect = [keyboard](const QString& label) {
    QPushButton* key = keyboard->key(label);
    return key ? rect_in(key, keyboard) : QRect();
  };
  const auto expect = [&out](const QString& what, int got, int wanted) {
    if (got != wanted) out << QStringLiteral("%1 is %2, not %3").arg(what).arg(got).arg(wanted);
  };
  for (int row = 0; row < keyboard->keys.size(); ++row) {
    const QString keys = keyboard->keys[row];
    for (int i = 0; i + 1 < keys.size(); ++i)
      expect(QStringLiteral("gap %1-%2").arg(keys[i]).arg(keys[i + 1]),
             key_rect(keys[i + 1]).left() - key_rect(keys[i]).right() - 1, 10);
    for (int i = 0; i < keys.size(); ++i) {
      expect(QStringLiteral("x of %1").arg(keys[i]), key_rect(keys[i]).left(),
             key_rect(keyboard->keys[0][i]).left());
      expect(QStringLiteral("width of %1").arg(keys[i]), key_rect(keys[i]).width(),
             key_rect(keyboard->keys[0][i]).width());
    }
    const QRect below = row + 1 < keyboard->keys.size() ? key_rect(keyboard->keys[row + 1][0])
                                                         : key_rect(QStringLiteral("Shift"));
    expect(QStringLiteral("gap below row %1").arg(row), below.top() - key_rect(keys[0]).bottom() - 1, 8);
  }
  const QRect first = key_rect(QStringLiteral("1"));
  const QRect last = key_rect(QStringLiteral("0"));
  expect("left margin", first.left(), 10);
  expect("top margin", first.top(), 10);
  expect("right margin", keyboard->width() - last.right() - 1, 10);
  expect("bottom margin", keyboard->height() - key_rect(QStringLiteral("Space")).bottom() - 1, 10);
  expect("right end of q row", key_rect(QStringLiteral("p")).right(), last.right());
  expect("right end of the wide keys", key_rect(QStringLiteral("⌫")).right(), last.right());
  if (!rect_in(ui().frame_2, &panel->window).contains(rect_in(keyboard, &panel->window)))
    out << "keyboard outside its frame";
  return out;
}

void TestScreens::initTestCase() {
  QVERIFY(sodium_init() >= 0);
  QVERIFY(write_installation());
  shots_dir = qEnvironmentVariable("PANEL_SCREENS_DIR", QDir::currentPath() + "/screens");
  QVERIFY(QDir().mkpath(shots_dir));
  // With its broker link down the panel would say so on every page.
  QVERIFY(broker.start());
  panel = std::make_unique<PanelApp>();
  QVERIFY(QTest::qWaitForWindowExposed(&panel->window));
  QCOMPARE(panel->window.size(), QSize(1024, 600));
  modal_poll.setInterval(10);
  connect(&modal_poll, &QTimer::timeout, this, [this] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!pending_act || !modal || !modal->isVisible()) return;
    auto act = std::move(pending_act);
    pending_act = nullptr;
    pending_modal = nullptr;
    act(modal);
  });
  modal_poll.start();
}

void TestScreens::cleanupTestCase() { panel.reset(); }

QImage TestScreens::shoot(const QString& name) {
  QApplication::processEvents();
  QImage picture = screen_picture(&panel->window);
  picture.save(shots_dir + "/" + name + ".png");
  return picture;
}

void TestScreens::on_next_modal(std::function<void(QWidget*)> act) {
  pending_act = std::move(act);
  pending_modal = reinterpret_cast<QWidget*>(1);
}

void TestScreens::start_up_wait() {
  LoadingWindow* overlay = panel->flow.loading();
  QVERIFY(overlay);
  QTRY_VERIFY_WITH_TIMEOUT(overlay->isVisible(), kWaitMs);
  const QImage picture = shoot("01-start-up");
  VERIFY_NONE(unreadable_overlay(picture, overlay, &panel->window));
}

void TestScreens::home_page() {
  panel->flow.on_first_mqtt(status("ECU", 0));
  QTRY_COMPARE_WITH_TIMEOUT(ui().stackedWidget->currentWidget(), ui().page_2, kWaitMs);
  const QImage picture = shoot("02-home");
  QVERIFY(scrolls_with_finger(tile_area(ui().page_2)));
  // Below the two rows of tiles.
  const QPoint empty = rect_in(ui().page_2, &panel->window).center() + QPoint(0, 150);
  QVERIFY2(page_colour_at(picture, empty), qPrintable(QColor(picture.pixel(empty)).name()));
}

void TestScreens::live_page_scrolls_to_its_last_row() {
  QListWidget* list = ui().listWidget;
  tap(list->viewport(), list->visualItemRect(list->item(1)).center());
  QTRY_COMPARE_WITH_TIMEOUT(ui().stackedWidget->currentWidget(), ui().page_3, kWaitMs);
  json values = json::object();
  double value = 12.5;
  const json config = factory_config();
  for (const json& sensor : config["live_page"]["sensors"])
    values[sensor["name"].get<std::string>()] = (value += 7.25);
  panel->flow.on_first_mqtt(packet({{"TYP", 1}, {"CMD", 2}, {"DATA", values}}));
  const QImage picture = shoot("03-live");
  QScrollArea* area = tile_area(ui().page_3);
  QVERIFY(scrolls_with_finger(area));
  // Between the first two tiles.
  const QList<QFrame*> tiles = area->widget()->findChildren<QFrame*>(QStringLiteral("sensor_tile"));
  QCOMPARE(tiles.size(), kLiveSensorsShown);
  const QRect first = rect_in(tiles[0], &panel->window);
  const QPoint gap(first.right() + 10, first.center().y());
  QVERIFY2(page_colour_at(picture, gap), qPrintable(QColor(picture.pixel(gap)).name()));

  // The last row lies below the screen until the finger drags it up.
  QWidget* last = tiles.back();
  const auto last_shown = [&] {
    return rect_in(area->viewport(), &panel->window).contains(rect_in(last, &panel->window));
  };
  QVERIFY(!last_shown());
  for (int drag = 0; drag < 10 && !last_shown(); ++drag) {
    drag_up(area->viewport(), 300);
    QVERIFY(QTest::qWaitFor(
        [&] { return QScroller::scroller(area->viewport())->state() == QScroller::Inactive; },
        kWaitMs));
  }
  QVERIFY(last_shown());
  shoot("03-live-scrolled");
}

void TestScreens::dtc_wait_keeps_the_row_marked() {
  QListWidget* list = ui().listWidget;
  tap(list->viewport(), list->visualItemRect(list->item(2)).center());
  QTRY_COMPARE_WITH_TIMEOUT(ui().stackedWidget->currentWidget(), ui().page_4, kWaitMs);
  DynamicDTCPage* dtc = panel->flow.dtc_loader();
  QTRY_VERIFY_WITH_TIMEOUT(dtc->loading_active, kWaitMs);
  const QImage picture = shoot("04-dtc-wait");
  VERIFY_NONE(unreadable_overlay(picture, dtc->loading_overlay, &panel->window));
  // The rows are locked, the page waited on keeps its mark, the others look locked.
  QVERIFY(!(list->item(2)->flags() & Qt::ItemIsEnabled));
  const auto row_pixel = [&](int row) {
    return picture.pixel(rect_in(list->viewport(), &panel->window).topLeft() +
                         list->visualItemRect(list->item(row)).center() + QPoint(-35, 0));
  };
  QVERIFY2(teal(row_pixel(2)), qPrintable(QColor(row_pixel(2)).name()));
  for (int row : {0, 1, 3}) QVERIFY2(!teal(row_pixel(row)), qPrintable(QString::number(row)));
  // Disabled buttons are drawn unlike enabled ones.
  QVERIFY(!dtc->Read_DTC_button->isEnabled());
  disabled_read_button = dtc->Read_DTC_button->grab().toImage();
}

void TestScreens::dtc_codes_and_a_document() {
  panel->flow.on_first_mqtt(packet({{"TYP", 1},
                                    {"CMD", 1},
                                    {"DATA",
                                     {{"STRDTC", {"P0300", "P0171"}},
                                      {"PNDDTC", {"P0420"}},
                                      {"PRMDTC", {"P0133"}}}}}));
  DynamicDTCPage* dtc = panel->flow.dtc_loader();
  QVERIFY(!dtc->loading_active);
  const QImage picture = shoot("05-dtc");
  QVERIFY(dtc->Read_DTC_button->isEnabled());
  QVERIFY(dtc->Read_DTC_button->grab().toImage() != disabled_read_button);
  QScrollArea* area = tile_area(dtc->content_widget);
  QVERIFY(scrolls_with_finger(area));
  const QPoint empty = rect_in(area->viewport(), &panel->window).center() + QPoint(0, 150);
  QVERIFY2(page_colour_at(picture, empty), qPrintable(QColor(picture.pixel(empty)).name()));
  DtcTile* tile = nullptr;
  for (DtcTile* candidate : ui().page_4->findChildren<DtcTile*>())
    if (candidate->code == "P0300") tile = candidate;
  QVERIFY(tile);
  QTest::mouseDClick(tile, Qt::LeftButton);
  InfoPage* viewer = ui().page_4->findChild<InfoPage*>();
  QVERIFY(viewer);
  QVERIFY(viewer->pdf_viewer);
  QTRY_VERIFY_WITH_TIMEOUT(viewer->isVisible(), kWaitMs);
  PDFViewer* document = viewer->pdf_viewer;
  // The document's page is drawn by a renderer of its own: wait for ink.
  const auto drawn = [&] {
    const QImage view = document->pdf_viewer->viewport()->grab().toImage();
    for (int y = 0; y < view.height(); y += 4)
      for (int x = 0; x < view.width(); x += 4)
        if (luminance(view.pixel(x, y)) < 100) return true;
    return false;
  };
  QVERIFY(QTest::qWaitFor(drawn, kWaitMs));
  shoot("06-dtc-document");
  VERIFY_NONE(short_buttons({document->prev_button, document->next_button, document->zoom_out_button,
                          document->zoom_in_button, viewer->close_button}));

  tap(viewer->close_button);
  QTRY_VERIFY_WITH_TIMEOUT(ui().page_4->findChild<InfoPage*>() == nullptr, kWaitMs);
}

void TestScreens::dtc_clear_question() {
  on_next_modal([this](QWidget* modal) {
    shoot("07-dtc-clear-question");
    faults = dialog_faults(modal, QStringLiteral("Confirm Clear DTC"));
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box) box->button(QMessageBox::No)->click();
  });
  tap(panel->flow.dtc_loader()->clear_button);
  QTRY_VERIFY_WITH_TIMEOUT(modal_handled(), kWaitMs);
  VERIFY_NONE(faults);
}

void TestScreens::information_page() {
  QListWidget* list = ui().listWidget;
  tap(list->viewport(), list->visualItemRect(list->item(3)).center());
  QTRY_COMPARE_WITH_TIMEOUT(ui().stackedWidget->currentWidget(), ui().page_5, kWaitMs);
  shoot("08-information");
  VERIFY_NONE(short_buttons({ui().btnChkupdate}));
}

void TestScreens::update_dialogs() {
  tap(ui().btnChkupdate);
  QTRY_VERIFY_WITH_TIMEOUT(settings_wait().loading_active, kWaitMs);
  QTRY_VERIFY_WITH_TIMEOUT(settings_wait().loading_overlay && settings_wait().loading_overlay->isVisible(), kWaitMs);
  const QImage checking = shoot("09-update-check");
  VERIFY_NONE(unreadable_overlay(checking, settings_wait().loading_overlay, &panel->window));
  on_next_modal([this](QWidget* modal) {
    shoot("10-update-available");
    faults = dialog_faults(modal, QStringLiteral("Update Available"));
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box) box->button(QMessageBox::Yes)->click();
  });
  on_ota_message(packet({{"cmd", 1}, {"status", 200}, {"cur_ver", "1.0.0"}, {"new_ver", "1.1.0"},
                         {"chang", "Faster DTC reading; new sensors"}}));
  QVERIFY(modal_handled());
  VERIFY_NONE(faults);
  QTRY_VERIFY_WITH_TIMEOUT(_progress_dialog() && _progress_dialog()->isVisible(), kWaitMs);
  on_ota_message(packet({{"cmd", 2}, {"status", 200}, {"dw_per", 37}, {"total_dw", 100}}));
  shoot("11-update-download");
  VERIFY_NONE(dialog_faults(_progress_dialog(), QStringLiteral("Downloading Update")));
  // The bar and its text keep their room under the title.
  QProgressBar* bar = _progress_bar();
  QVERIFY(rect_in(bar, _progress_dialog()).top() >=
          _progress_dialog()->findChild<QLabel*>(QLatin1String(DialogLook::kTitleBarName))->geometry().bottom());
  on_next_modal([this](QWidget* modal) {
    shoot("12-update-ready");
    faults = dialog_faults(modal, QStringLiteral("Update Ready"));
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) return;
    for (QAbstractButton* button : box->buttons())
      if (button->text() == "Cancel") button->click();
  });
  on_ota_message(packet({{"cmd", 2}, {"status", 200}, {"dw_per", 100}, {"total_dw", 100}}));
  QVERIFY(modal_handled());
  VERIFY_NONE(faults);
}

void TestScreens::login_with_keyboard() {
  tap(ui().btnSetting);
  QTRY_COMPARE_WITH_TIMEOUT(ui().stackedWidget->currentWidget(), ui().page_7, kWaitMs);
  // The dialogs before took the activation; the fields take focus only in
  // the active window.
  panel->window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&panel->window));
  tap(ui().ltdUsername);
  QTRY_COMPARE_WITH_TIMEOUT(ui().login.active_field, ui().ltdUsername, kWaitMs);
  for (const char* key : {"a", "d", "m", "i", "n"}) tap(ui().login.virtual_keyboard->key(key));
  tap(ui().ltdPassword);
  for (const char* key : {"g", "a", "r"}) tap(ui().login.virtual_keyboard->key(key));
  shoot("13-login");
  VERIFY_NONE(short_buttons({ui().btnlogin}));
  VERIFY_NONE(keyboard_faults());
  on_next_modal([this](QWidget* modal) {
    shoot("14-login-refused");
    faults = dialog_faults(modal, QStringLiteral("Error"));
    if (auto* box = qobject_cast<QMessageBox*>(modal)) box->buttons().value(0)->click();
  });
  tap(ui().btnlogin);
  QTRY_VERIFY_WITH_TIMEOUT(modal_handled(), kWaitMs);
  VERIFY_NONE(faults);
  for (const char* key : {"a", "g", "e"}) tap(ui().login.virtual_keyboard->key(key));
  tap(ui().btnlogin);
  QTRY_COMPARE_WITH_TIMEOUT(ui().stackedWidget->currentWidget(), ui().page_6, kWaitMs);
}

void TestScreens::settings_tables_fit() {
  // The tables are built just after the page shows.
  QTRY_VERIFY_WITH_TIMEOUT(ui().tblCan->rowCount() == 4 && ui().tblDtc->rowCount() == 3 &&
                               ui().tblHome->rowCount() > 0 && ui().tblLive->rowCount() > 0 &&
                               switch_in(ui().tblLive, 0, 3) != nullptr,
                           kWaitMs);
  // The switches slide into their places before the picture.
  const auto settled = [this] {
    const QList<ToggleButton*> all = ui().tblLive->findChildren<ToggleButton*>();
    return std::none_of(all.begin(), all.end(), [](ToggleButton* toggle) {
      return toggle->animation->state() == QAbstractAnimation::Running;
    });
  };
  QTRY_VERIFY_WITH_TIMEOUT(settled(), kWaitMs);
  shoot("15-settings");
  VERIFY_NONE(short_buttons({ui().btnSave, ui().btnReload}));
  QVERIFY(scrolls_with_finger(ui().scrollArea));
  QStringList faults;
  for (QTableWidget* table : {ui().tblLive, ui().tblCan, ui().tblDtc, ui().tblHome})
    faults << clipped_headers(table) << low_rows(table);
  // The name columns take the width the others leave: no wrapped names beside a gap.
  for (QTableWidget* table : {ui().tblLive, ui().tblCan, ui().tblDtc, ui().tblHome})
    if (table->horizontalHeader()->length() != table->viewport()->width())
      faults << QStringLiteral("%1's columns take %2 of %3 px")
                    .arg(table->objectName())
                    .arg(table->horizontalHeader()->length())
                    .arg(table->viewport()->width());
  // The entries of an open choice list are as tall as the rows.
  for (QComboBox* combo : ui().tblCan->findChildren<QComboBox*>())
    for (int entry = 0; entry < combo->count(); ++entry)
      if (combo->view()->sizeHintForRow(entry) < kRowHeight)
        faults << QStringLiteral("'%1' in its list is %2 px")
                      .arg(combo->itemText(entry))
                      .arg(combo->view()->sizeHintForRow(entry));
  VERIFY_NONE(faults);

  // Every switch and every check box can be brought under the finger whole.
  const auto reachable = [](QAbstractScrollArea* area, QWidget* cell, const QString& what) {
    QStringList out;
    const QRect shown = visible_rect(cell);
    if (shown != rect_in(cell, cell->window()))
      out << QStringLiteral("%1 shows %2x%3 of %4x%5").arg(what).arg(shown.width()).arg(shown.height())
                 .arg(cell->width()).arg(cell->height());
    if (!rect_in(area->viewport(), cell->window()).contains(rect_in(cell, cell->window())))
      out << what + " outside its scroll area";
    return out;
  };
  for (int row = 0; row < ui().tblLive->rowCount(); ++row) {
    ui().tblLive->scrollTo(ui().tblLive->model()->index(row, 3));
    QApplication::processEvents();
    faults << reachable(ui().tblLive, ui().tblLive->cellWidget(row, 3),
                        QStringLiteral("live switch %1").arg(row));
  }
  for (QTableWidget* table : {ui().tblDtc, ui().tblHome}) {
    const int column = table == ui().tblDtc ? 2 : 3;
    for (int row = 0; row < table->rowCount(); ++row) {
      QWidget* cell = table->cellWidget(row, column);
      ui().scrollArea->ensureWidgetVisible(cell, 0, 0);
      QApplication::processEvents();
      faults << reachable(ui().scrollArea, cell,
                          QStringLiteral("%1 box %2").arg(table->objectName()).arg(row));
      if (QCheckBox* box = check_box_in(table, row, column); !box || !cell->rect().contains(box->geometry()))
        faults << QStringLiteral("%1 box %2 outside its cell").arg(table->objectName()).arg(row);
    }
  }
  VERIFY_NONE(faults);
  shoot("16-settings-scrolled");
}

QTEST_MAIN(TestScreens)
#include "test_screens.moc"
