/*
 * Drives the DTC page from a button press to the tiles. load_dtc_info empties the page and starts
 * a wait: an overlay, a countdown and an end timer, with buttons and sidebar locked. A DTC reply,
 * a clear result, a command not taken or the end timer ends it through _hide_loading, which has to
 * run before the button states and messages that follow it. loading_active and clearing tell which
 * answer is awaited. The codes go into three lists, from which _refresh_ui builds the tiles, and
 * DtcInspection takes over after a good read.
 */
#include "panel/pages/dynamicdtcpage.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <iostream>
#include <stdexcept>

#include "common/protocol.h"
#include "panel/base/agent_watch.h"
#include "panel/base/console_log.h"
#include "panel/base/json_variant.h"
#include "panel/base/mqtt_publisher.h"
#include "panel/base/panel_json.h"
#include "panel/pages/dtc_catalogue.h"
#include "panel/pages/dtc_inspection.h"
#include "panel/pages/dtc_page_note.h"
#include "panel/pages/dtctile.h"
#include "panel/pages/infopage.h"
#include "panel/pages/no_ecu_cause.h"
#include "panel/pages/page_styles.h"
#include "panel/widgets/kinetic_scrolling.h"
#include "panel/widgets/loadingwindow.h"
#include "panel/widgets/sidebar_lock.h"

namespace {
// 0 lets load_dtc_info send the read, 1 makes it show the no-ECU notice, and other values send
// nothing. The value is shared by the whole process through set_fi and get_fi.
int FI = 0;

constexpr int GRID_COLUMNS = 3;
constexpr int GRID_SPACING = 20;
constexpr int GRID_MARGIN = 20;
constexpr int BUTTON_SPACING = 30;
// The agent needs the stop command before the read; both leave on timers so
// the overlay is painted first.
constexpr int STOP_DELAY_MS = 100;
// Has to stay above STOP_DELAY_MS: with 100 and 200 the stop leaves 100 ms before the read.
constexpr int READ_DELAY_MS = 200;
constexpr int COUNTDOWN_TICK_MS = 1000;
constexpr int OVERLAY_WIDTH = 881;
constexpr int OVERLAY_HEIGHT = 600;
constexpr int MESSAGE_WIDTH = 300;
constexpr int MESSAGE_HEIGHT = 60;
// Room on each side of a centred message's text.
constexpr int MESSAGE_SIDE_ROOM = 4;

const QString CLEARING_MESSAGE = QStringLiteral("Clearing DTC Codes..");
const QString CLEARED_MESSAGE = QStringLiteral("Cleared DTC codes...");
const QString NOT_CLEARED_MESSAGE = QStringLiteral("DTC codes were not cleared");
const QString NO_RESPONSE_MESSAGE = QStringLiteral("No response from ECU");
const QString NO_ECU_MESSAGE = QStringLiteral("No ECU connected");

// A missing kind counts as an empty list, but a value of the wrong type throws. on_mqtt_response
// catches that, so a malformed reply is not reported as "No DTC found".
QStringList code_list(const QVariantMap& body, const char* kind) {
  const QVariant value = body.value(QString::fromLatin1(kind), QVariantList());
  if (value.typeId() != QMetaType::QVariantList)
    throw std::runtime_error(std::string(kind) + " is not an array");
  QStringList codes;
  for (const QVariant& code : value.toList()) {
    if (code.typeId() != QMetaType::QString)
      throw std::runtime_error(std::string(kind) + " holds a code that is not a text");
    codes.append(code.toString());
  }
  return codes;
}
}  // namespace

void set_fi(int value) { FI = value; }

int get_fi() { return FI; }

DynamicDTCPage::DynamicDTCPage(QWidget* dtc_page, MqttPublisher* client, Sidebar* form_sidebar)
    : QObject(dtc_page),
      sidebar(form_sidebar),
      page(dtc_page),
      mqtt_client(client),
      font_label(QString(), 12, QFont::Bold) {
  content_widget = new QWidget(page);
  new QVBoxLayout(content_widget);
  // Resizes of the content come to eventFilter, which centres the message again.
  content_widget->installEventFilter(this);

  Read_DTC_button = new QPushButton(QStringLiteral("Read DTC"), page);
  clear_button = new QPushButton(QStringLiteral("Clear DTC"), page);
  Wiring_Diagram_button = new QPushButton(QStringLiteral("Wire Diagram"), page);
  Read_DTC_button->setFixedSize(120, 40);
  clear_button->setFixedSize(120, 40);
  Wiring_Diagram_button->setFixedSize(140, 40);

  auto* buttons = new QHBoxLayout;
  buttons->setAlignment(Qt::AlignCenter);
  buttons->setSpacing(BUTTON_SPACING);
  for (QPushButton* button : {Read_DTC_button, clear_button, Wiring_Diagram_button}) {
    button->setStyleSheet(btnstyle);
    buttons->addWidget(button);
  }

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(content_widget);
  layout->addLayout(buttons);

  connect(Read_DTC_button, &QPushButton::clicked, this, [this] { load_dtc_info(0); });
  connect(clear_button, &QPushButton::clicked, this, &DynamicDTCPage::clear_dtc_action);
  connect(Wiring_Diagram_button, &QPushButton::clicked, this,
          [this] { open_pdf_viewer(QStringLiteral("Wire")); });
  // A direct connection runs the slot inside the emit, so the tiles are there before
  // on_mqtt_response goes on to ask for readiness.
  connect(this, &DynamicDTCPage::dtc_data_received, this,
          &DynamicDTCPage::_update_ui_from_mqtt, Qt::DirectConnection);
  // Made last, because it puts its lamp row into the page's layout, which has to exist by then.
  inspection = new DtcInspection(this);
}

void DynamicDTCPage::publish_command(int cmd) {
  if (mqtt_client)
    mqtt_client->publish(protocol::TOPIC_UI_TO_APP, panel_command_text(protocol::TYP_OBD, cmd));
}

// _refresh_ui ends by enabling Read and Clear, so callers set the button states after this call,
// not before.
void DynamicDTCPage::clear_codes_and_tiles() {
  stored_dtcs.clear();
  pending_dtcs.clear();
  permanent_dtcs.clear();
  dtc_data.clear();
  _refresh_ui();
}

// A non-zero isClearDtc only starts the wait for the result, as clear_dtc_action has already sent
// the command. Zero starts a read, provided that the agent answers and FI is 0.
void DynamicDTCPage::load_dtc_info(int isClearDtc) {
  std::cout << "🔁 DTC page loading triggered..." << std::endl;
  delete_centred_message();
  show_dtc_page_note(page, QString());
  clear_codes_and_tiles();
  if (isClearDtc) {
    _show_loading(CLEARING_MESSAGE, kClearWaitMs);
    return;
  }
  const int fi = get_fi();
  if (!agent_answering()) {
    // Nobody would answer: say so now rather than after a wait.
    end_without_asking(service_silence_text());
  } else if (fi == 0) {
    clear_button->setEnabled(false);
    Read_DTC_button->setEnabled(false);
    _show_loading(QStringLiteral("Fetching DTC Codes..."), kReadWaitMs);
    // With this object as the context, neither timer runs its command once the object is gone.
    QTimer::singleShot(STOP_DELAY_MS, this, [this] { publish_command(protocol::CMD_IDLE); });
    QTimer::singleShot(READ_DELAY_MS, this, [this] { publish_command(protocol::CMD_READ_DTC); });
    std::cout << "[DynamicDTCPage] 📡 Sent STOP + DTC request" << std::endl;
  } else if (fi == 1) {
    end_without_asking(no_ecu_notice());
  } else {
    std::cout << "[DynamicDTCPage] ❌ Invalid ECU status (FI)" << std::endl;
  }
}

// Clear goes off, since load_dtc_info has just emptied the page, and Read stays on only while the
// agent answers; set_service_answering turns it on again later.
void DynamicDTCPage::end_without_asking(const QString& message) {
  drop_wait();
  loading_active = false;
  clearing = false;
  content_widget->setEnabled(true);
  show_centred_message(message);
  clear_button->setEnabled(false);
  Read_DTC_button->setEnabled(agent_answering());
  Wiring_Diagram_button->setEnabled(true);
  std::cout << "[DynamicDTCPage] " << message.toStdString() << std::endl;
}

void DynamicDTCPage::on_clear_result(bool cleared, qint64 refusal_code) {
  // A late word of an earlier clear must not end a read.
  if (loading_active && !clearing) return;
  // A result that arrives after the clear's end timer has fired is still shown, and replaces the
  // message then on the page.
  if (cleared)
    _hide_loading(true, CLEARED_MESSAGE);
  else
    _hide_loading(true, NOT_CLEARED_MESSAGE);
  // A success passes an empty text, which hides the note of an earlier refusal.
  show_dtc_page_note(page, cleared ? QString() : clear_refusal_note(refusal_code));
}

// Only the command the wait is for can end it: during a read, a stop command that was not taken
// changes nothing, and during a clear a read does not either.
void DynamicDTCPage::on_command_not_taken(qint64 cmd, const QString& why) {
  if (!loading_active) return;
  const bool waited_on = clearing ? cmd == protocol::CMD_CLEAR_DTC : cmd == protocol::CMD_READ_DTC;
  if (waited_on) _hide_loading(true, why);
}

// Ignored during a wait, when _show_loading has switched the buttons off and _hide_loading will
// set them. Clear also needs codes on the page.
void DynamicDTCPage::set_service_answering(bool answering) {
  if (loading_active) return;
  Read_DTC_button->setEnabled(answering);
  clear_button->setEnabled(answering && !dtc_data.isEmpty());
}

void DynamicDTCPage::set_sidebar_locked(bool locked) {
  if (!sidebar) return;
  set_sidebar_rows_enabled(sidebar, !locked);
  if (sidebar->listWidget) sidebar->listWidget->setEnabled(!locked);
  if (sidebar->btnSetting) sidebar->btnSetting->setEnabled(!locked);
  sidebar->sidebar_enabled = !locked;
}

// May be called with no wait running. The pointers are set to null at once because deleteLater
// leaves the objects alive until the event loop runs, and a stale pointer would look like a
// running wait.
void DynamicDTCPage::drop_wait() {
  for (QPointer<QTimer>* timer : {&_countdown_timer, &_loading_timer}) {
    if (*timer) {
      (*timer)->stop();
      // May be the timer whose timeout is running right now.
      (*timer)->deleteLater();
    }
    *timer = nullptr;
  }
  if (loading_overlay) {
    loading_overlay->hide_page();
    loading_overlay->detach();
    loading_overlay->deleteLater();
  }
  loading_overlay = nullptr;
}

// The timeout is in milliseconds. A call during a wait replaces that wait, which is how a repeated
// read gets its full time again.
void DynamicDTCPage::_show_loading(const QString& message, int timeout) {
  set_sidebar_locked(true);
  Read_DTC_button->setEnabled(false);
  clear_button->setEnabled(false);
  Wiring_Diagram_button->setEnabled(false);
  drop_wait();

  loading_overlay = new LoadingWindow(nullptr, OVERLAY_WIDTH, OVERLAY_HEIGHT,
                                      QStringLiteral("rgba(26, 95, 199, 0)"));
  loading_overlay->attach_to(content_widget);
  loading_overlay->set_message(message + QStringLiteral(" (s)"));
  loading_overlay->show_page();
  content_widget->setEnabled(false);
  loading_active = true;

  // Whole seconds: 5000 ms gives 5, the ticks show 04 down to 00, and the fifth tick falls due
  // together with the end timer.
  remaining_seconds = timeout / 1000;
  _countdown_timer = new QTimer(this);
  // Both timers precise: the last tick ("00s") comes before the end.
  _countdown_timer->setTimerType(Qt::PreciseTimer);
  _countdown_timer->setInterval(COUNTDOWN_TICK_MS);
  connect(_countdown_timer, &QTimer::timeout, this, [this, message] { tick_countdown(message); });
  _countdown_timer->start();

  _loading_timer = new QTimer(this);
  _loading_timer->setTimerType(Qt::PreciseTimer);
  _loading_timer->setSingleShot(true);
  _loading_timer->setInterval(timeout);
  // The kind of wait is told from its text, trimmed and without regard to case. A clear therefore
  // has to pass CLEARING_MESSAGE; any other text counts as a read, which changes the end message
  // and the replies that are let through.
  clearing = message.trimmed().toLower() == CLEARING_MESSAGE.toLower();
  // No word from the agent: nothing is known to be read or cleared.
  connect(_loading_timer, &QTimer::timeout, this, [this] {
    _hide_loading(true, clearing ? NOT_CLEARED_MESSAGE : NO_RESPONSE_MESSAGE);
  });
  _loading_timer->start();
  debug_out() << "[DynamicDTCPage] 🔄 Loading animation started (timer reset)." << std::endl;
}

void DynamicDTCPage::tick_countdown(const QString& message) {
  --remaining_seconds;
  // A tick past zero stops the countdown and leaves the last text standing.
  if (remaining_seconds < 0) {
    if (_countdown_timer) _countdown_timer->stop();
    return;
  }
  if (loading_overlay) {
    // Padded to two digits: with 7 seconds left the text reads "Fetching DTC Codes... (07s)".
    loading_overlay->set_message(
        QStringLiteral("%1 (%2s)").arg(message).arg(remaining_seconds, 2, 10, QLatin1Char('0')));
    // The wait ends right after "00s": draw it now, not in a later pass.
    if (remaining_seconds == 0) loading_overlay->label->repaint();
  }
}

// Besides the end timer, on_clear_result and on_command_not_taken pass true for from_timer: it
// means that the wait ends with a message instead of codes, and so with Clear switched off.
void DynamicDTCPage::_hide_loading(bool from_timer, const QString& message) {
  drop_wait();
  set_sidebar_locked(false);
  content_widget->setEnabled(true);
  loading_active = false;
  clearing = false;

  clear_button->setEnabled(true);
  clear_button->show();
  Read_DTC_button->setEnabled(true);
  Read_DTC_button->show();
  Wiring_Diagram_button->setEnabled(true);

  if (from_timer) {
    std::cout << "[DynamicDTCPage] ⏱ Loading auto-hidden after timeout." << std::endl;
    clear_button->setEnabled(false);
    show_centred_message(message);
  } else {
    debug_out() << "[DynamicDTCPage] ✅ Loading animation stopped manually." << std::endl;
  }
}

void DynamicDTCPage::delete_centred_message() {
  delete no_dtc_label;
  // place_centred_message tests this pointer on each resize, so it must not keep the deleted
  // label.
  no_dtc_label = nullptr;
}

void DynamicDTCPage::show_centred_message(const QString& text) {
  // One message at a time: two texts on the same spot would be unreadable.
  delete_centred_message();
  no_dtc_label = new QLabel(text, content_widget);
  no_dtc_label->setTextFormat(Qt::PlainText);
  no_dtc_label->setAlignment(Qt::AlignCenter);
  no_dtc_label->setWordWrap(true);
  no_dtc_label->setStyleSheet(QStringLiteral(
      "color: black; font-size: 24px; font-weight: bold; background: transparent;"));
  // Placed before it is shown, so that it does not first appear at its default position.
  place_centred_message();
  no_dtc_label->raise();
  no_dtc_label->show();
}

void DynamicDTCPage::place_centred_message() {
  if (!no_dtc_label) return;
  // The content may not have its size yet (the page is filled before it is
  // first shown): the message follows every resize, so it is never left
  // where the content's first size put it. A text wider than the message's
  // room gets the room it needs, up to the content's width, then wraps.
  no_dtc_label->ensurePolished();  // its style sheet's font is the one measured
  const QSize room = content_widget->size();
  const int one_line = no_dtc_label->fontMetrics().horizontalAdvance(no_dtc_label->text()) +
                       2 * MESSAGE_SIDE_ROOM;
  // In a room 800 wide, a text of 500 pixels needs 508 and gets it, while one of 1000 is held to
  // 800 and wraps. The width does not fall below 300, even in a narrower room.
  const int width = std::min(std::max(MESSAGE_WIDTH, one_line), std::max(MESSAGE_WIDTH, room.width()));
  const int height = std::max(MESSAGE_HEIGHT, no_dtc_label->heightForWidth(width));
  no_dtc_label->setGeometry(room.width() / 2 - width / 2, room.height() / 2 - height / 2, width,
                            height);
}

bool DynamicDTCPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == content_widget && event->type() == QEvent::Resize) place_centred_message();
  // The base class returns false, so the resize still reaches the widget and its layout.
  return QObject::eventFilter(watched, event);
}

void DynamicDTCPage::on_mqtt_response(const QVariantMap& data) {
  delete_centred_message();
  if (integer_member(data, QString::fromLatin1(protocol::KEY_TYP)) != protocol::TYP_OBD ||
      integer_member(data, QString::fromLatin1(protocol::KEY_CMD)) != protocol::CMD_READ_DTC)
    return;
  QStringList joined;
  try {
    const QVariant body = data.value(QString::fromLatin1(protocol::KEY_DATA), QVariantMap());
    if (body.typeId() != QMetaType::QVariantMap) throw std::runtime_error("DATA is not an object");
    const QVariantMap kinds = body.toMap();
    // The three lists are read into locals first: if one of them throws, the members still hold a
    // matching set rather than a mix of two replies.
    QStringList stored = code_list(kinds, protocol::DTC_STORED);
    QStringList pending = code_list(kinds, protocol::DTC_PENDING);
    QStringList permanent = code_list(kinds, protocol::DTC_PERMANENT);
    stored_dtcs = stored;
    pending_dtcs = pending;
    permanent_dtcs = permanent;
    joined = stored + pending + permanent;
    // A reply without this member counts as 0, which also hides a note left from before.
    const qint64 left_out =
        integer_member(kinds, QString::fromLatin1(protocol::KEY_LEFT_OUT)).value_or(0);
    show_dtc_page_note(page, left_out_note(left_out));
  } catch (const std::exception& error) {
    std::cout << "[DynamicDTCPage] ❌ Failed to process DTC data: " << error.what() << std::endl;
    _hide_loading();
    return;
  }
  std::cout << "[DynamicDTCPage] ✅ Received DTC packet: [" << joined.join(", ").toStdString()
            << "]" << std::endl;
  // Comes before the button settings below, because it enables Clear, which a reply without codes
  // has to switch off again.
  _hide_loading();
  if (joined.isEmpty()) {
    // An error reply ("NORES": the ECU did not answer; "COMER": none detected)
    // is no "No DTC found": a mechanic would take the car for clean.
    const QString status = data.value(QString::fromLatin1(protocol::KEY_DATA))
                               .toMap()
                               .value(QStringLiteral("msg"))
                               .toString();
    if (status == QLatin1String(protocol::ST_COMER))
      show_centred_message(NO_ECU_MESSAGE);
    else if (status == QLatin1String(protocol::ST_NORES))
      show_centred_message(NO_RESPONSE_MESSAGE);
    else
      show_centred_message(QStringLiteral("No DTC found"));
    clear_button->setEnabled(false);
    Read_DTC_button->setEnabled(true);
    // An empty list without either error word is still followed by the readiness request; after an
    // error word it is not sent.
    if (status != QLatin1String(protocol::ST_COMER) && status != QLatin1String(protocol::ST_NORES))
      inspection->after_dtc_read();
    return;
  }
  clear_button->setEnabled(true);
  Read_DTC_button->setEnabled(true);
  // The tiles are made during this emit from the three lists set above. The joined list only goes
  // into dtc_data, which set_service_answering tests for codes.
  emit dtc_data_received(joined);
  inspection->after_dtc_read();
}

void DynamicDTCPage::_update_ui_from_mqtt(const QStringList& dtc_list) {
  dtc_data = dtc_list;
  _refresh_ui();
}

// Builds everything anew from the three lists, so they have to be set before the call. Deleting
// the old scroll area deletes its tiles with it.
void DynamicDTCPage::_refresh_ui() {
  QLayout* layout = content_widget->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }

  // The scroll area and the widget holding the tiles take their final places
  // under the page first, while still hidden, and the tiles are made inside
  // them: each widget then takes its style once, and nothing is measured or
  // laid out until the layout shows the finished scroll area.
  auto* scroll = new QScrollArea(content_widget);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  auto* tiles = new QWidget;
  tiles->setStyleSheet(DTC_TILES_STYLE);
  auto* grid = new QGridLayout(tiles);
  grid->setAlignment(Qt::AlignTop);
  grid->setSpacing(GRID_SPACING);
  grid->setContentsMargins(GRID_MARGIN, GRID_MARGIN, GRID_MARGIN, GRID_MARGIN);
  // The columns share the width alike; a tile's text wraps to its column
  // rather than widening it.
  for (int column = 0; column < GRID_COLUMNS; ++column) grid->setColumnStretch(column, 1);
  // The scroll area owns the tile widget from here on, so deleting the scroll area is enough at
  // the next refresh.
  scroll->setWidget(tiles);
  show_page_background(scroll);
  enable_finger_scrolling(scroll);
  // Counts on across the three kinds, row by row: with 2 stored and 2 pending codes, the second
  // pending tile is cell 3 and goes to row 1, column 0.
  int cell = 0;
  // A code listed under two kinds gets a tile for each of them.
  const auto add_tiles = [&](const QStringList& codes, const QString& kind) {
    for (const QString& code : codes) {
      auto* tile = new DtcTile(kind, code, dtc_description(code), font_label, tiles);
      connect(tile, &DtcTile::double_touched, this, &DynamicDTCPage::open_pdf_viewer);
      grid->addWidget(tile, cell / GRID_COLUMNS, cell % GRID_COLUMNS);
      ++cell;
    }
  };
  add_tiles(stored_dtcs, QStringLiteral("Stored"));
  add_tiles(pending_dtcs, QStringLiteral("Pending"));
  add_tiles(permanent_dtcs, QStringLiteral("Permanent"));
  layout->addWidget(scroll);

  // Enabled even when there are no codes; the paths that need Clear off switch it off after this
  // call.
  Read_DTC_button->setEnabled(true);
  clear_button->setEnabled(true);
  debug_out() << "[DynamicDTCPage] ✅ DTC content refreshed." << std::endl;
}

void DynamicDTCPage::clear_dtc_action() {
  std::cout << "🧹 Clear DTC button clicked." << std::endl;
  QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm Clear DTC"),
                  QStringLiteral("Are you sure you want to clear all Diagnostic Trouble Codes?"),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, page);
  // Only Yes goes on; closing the box counts as a refusal, and nothing has been sent by then.
  if (box.exec() != QMessageBox::Yes) {
    std::cout << "❌ DTC clear aborted." << std::endl;
    return;
  }
  std::cout << "✅ User confirmed DTC clear." << std::endl;
  clear_button->setEnabled(false);
  Read_DTC_button->setEnabled(false);
  publish_command(protocol::CMD_CLEAR_DTC);
  // Dropped when the clear is sent, not when it succeeds: after a refusal the lamp row shows
  // dashes until readiness is read again.
  inspection->forget();
  // Only opens the wait for the clear; the result comes through on_clear_result, or the end timer
  // reports that nothing was cleared.
  load_dtc_info(1);
}

// Serves the tiles with their code and the Wire Diagram button with the text "Wire"; a name for
// which no frame is held gets none beside its document.
void DynamicDTCPage::open_pdf_viewer(const QString& dtc) {
  auto* overlay = new InfoPage();
  overlay->attach_to(page);
  overlay->show_pdf(sidebar, dtc);
  inspection->show_frame_beside(overlay, dtc);
}
