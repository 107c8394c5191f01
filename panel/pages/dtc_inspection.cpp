/*
 * Runs the follow-up of a DTC read and guards the read while it waits. after_dtc_read sends the
 * readiness request and sets frames_next; the readiness reply fills the lamp row and, if that flag
 * is still set, sends the freeze frame request, whose reply fills the map that frame_for looks in.
 * The waiting side shares state with DynamicDTCPage: its _loading_timer tells one read from the
 * next, and status words, a returned broker link and early replies pass through follow_read_wait
 * before they touch the counts.
 */
#include "panel/pages/dtc_inspection.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <iostream>

#include "common/ecu_info_keys.h"
#include "common/protocol.h"
#include "common/short_keys.h"
#include "panel/base/json_variant.h"
#include "panel/base/mqtt_publisher.h"
#include "panel/base/panel_json.h"
#include "panel/pages/config_reading.h"
#include "panel/pages/configs_location.h"
#include "panel/pages/dynamicdtcpage.h"
#include "panel/pages/live_value_text.h"
#include "panel/pages/page_styles.h"
#include "panel/pages/readinessview.h"
#include "panel/widgets/touch_sizes.h"

namespace {

const char* const LAMP_ON_STYLE = "color: #c0392b; font-size: 16px; font-weight: bold;";
const char* const LAMP_OFF_STYLE = "color: #1b7f3a; font-size: 16px; font-weight: bold;";
const char* const LAMP_UNKNOWN_STYLE = "color: #333; font-size: 16px; font-weight: bold;";

// The comparisons are with an optional value, so a packet that lacks the type or the command
// matches nothing.
bool is_reply_to(const QVariantMap& packet, int cmd) {
  return integer_member(packet, QString::fromLatin1(protocol::KEY_TYP)) == protocol::TYP_OBD &&
         integer_member(packet, QString::fromLatin1(protocol::KEY_CMD)) == cmd;
}

// An unknown key gets COUNT, so it sorts behind the keys the catalogue holds.
int catalogue_rank(const QString& key) {
  const int index = pid_keys::index_of(key.toStdString());
  return index < 0 ? pid_keys::COUNT : index;
}

bool is_status(const QVariantMap& packet) {
  return packet.contains(QString::fromLatin1(protocol::KEY_ERROR));
}

}  // namespace

// The page is the QObject parent, and its layout must be set before this runs: without a
// QVBoxLayout the lamp row is made but not put into a column.
DtcInspection::DtcInspection(DynamicDTCPage* dtc_page) : QObject(dtc_page), dtc(dtc_page) {
  lamp_row = new QFrame(dtc->page);
  lamp_row->setObjectName(QStringLiteral("lamp_row"));
  auto* row = new QHBoxLayout(lamp_row);
  row->setContentsMargins(20, 4, 20, 0);
  row->setSpacing(30);
  lamp_label = new QLabel(lamp_row);
  lamp_label->setObjectName(QStringLiteral("lamp_state"));
  count_label = new QLabel(lamp_row);
  count_label->setObjectName(QStringLiteral("emission_code_count"));
  readiness_button = new QPushButton(QStringLiteral("Readiness"), lamp_row);
  readiness_button->setFixedSize(130, kTouchTargetHeight);
  readiness_button->setStyleSheet(btnstyle);
  for (QLabel* label : {lamp_label, count_label}) {
    label->setTextFormat(Qt::PlainText);
    row->addWidget(label);
  }
  row->addStretch(1);
  row->addWidget(readiness_button);
  if (auto* layout = qobject_cast<QVBoxLayout*>(dtc->page->layout())) layout->insertWidget(0, lamp_row);
  connect(readiness_button, &QPushButton::clicked, this, &DtcInspection::open_readiness_view);
  show_lamp();
}

bool DtcInspection::page_on_screen() const { return dtc->page->isVisible(); }

void DtcInspection::publish(int cmd) {
  if (dtc->mqtt_client)
    dtc->mqtt_client->publish(protocol::TOPIC_UI_TO_APP, panel_command_text(protocol::TYP_OBD, cmd));
}

void DtcInspection::show_lamp() {
  if (!readiness.valid) {
    lamp_label->setText(QStringLiteral("Check-engine lamp: --"));
    lamp_label->setStyleSheet(QLatin1String(LAMP_UNKNOWN_STYLE));
    count_label->setText(QStringLiteral("Stored emission codes: --"));
  } else {
    lamp_label->setText(readiness.mil_on ? QStringLiteral("Check-engine lamp: ON")
                                         : QStringLiteral("Check-engine lamp: OFF"));
    lamp_label->setStyleSheet(QLatin1String(readiness.mil_on ? LAMP_ON_STYLE : LAMP_OFF_STYLE));
    count_label->setText(QStringLiteral("Stored emission codes: %1").arg(readiness.dtc_count));
  }
  count_label->setStyleSheet(QLatin1String(LAMP_UNKNOWN_STYLE));
}

// frames_next is set to true only here, so readiness asked for from the view does not by itself
// lead on to freeze frames.
void DtcInspection::after_dtc_read() {
  if (!page_on_screen()) return;
  frames_next = true;
  publish(protocol::CMD_READINESS);
  std::cout << "[DynamicDTCPage] Sent readiness request" << std::endl;
}

void DtcInspection::on_readiness_reply(const QVariantMap& packet) {
  if (!is_reply_to(packet, protocol::CMD_READINESS)) return;
  // The agent tries a failed read again: only its last word counts, and an
  // ECU that gave none is not asked for its frames.
  readiness = readiness_from_reply(packet);
  show_lamp();
  if (view) view->show_summary(readiness, model_year());
  // The flag is used up by the first readiness reply, good or not. A later reply, such as one
  // after a refresh, then only redraws the lamp row and the view.
  const bool frames_follow = frames_next && readiness.valid && !is_status(packet);
  frames_next = false;
  if (frames_follow && page_on_screen()) publish(protocol::CMD_FREEZE_FRAME);
}

// An error status, or a body without a FRAMES list, leaves the earlier frames in place; a proper
// list, even an empty one, replaces them all.
void DtcInspection::on_freeze_frame_reply(const QVariantMap& packet) {
  if (!is_reply_to(packet, protocol::CMD_FREEZE_FRAME) || is_status(packet)) return;
  const QVariantMap body = packet.value(QString::fromLatin1(protocol::KEY_DATA)).toMap();
  const QVariant list = body.value(QStringLiteral("FRAMES"));
  if (list.typeId() != QMetaType::QVariantList) return;
  frames.clear();
  for (const QVariant& item : list.toList()) {
    const QVariantMap entry = item.toMap();
    FreezeFrame frame;
    frame.code = entry.value(QStringLiteral("DTC")).toString();
    if (frame.code.isEmpty() || frames.contains(frame.code)) continue;  // the first ECU's frame
    const QVariantMap values = entry.value(QStringLiteral("VALUES")).toMap();
    // QVariantMap sorts its keys: the rows go in the catalogue's order, as
    // the agent sent them, keys it does not know last.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
      frame.values.append({it.key(), live_value_text(it.value())});
    // The sort has to be stable: unknown keys share the rank COUNT and so keep the order the map
    // gave them.
    std::stable_sort(frame.values.begin(), frame.values.end(), [](const auto& a, const auto& b) {
      return catalogue_rank(a.first) < catalogue_rank(b.first);
    });
    frames.insert(frame.code, frame);
  }
}

// A wait is known by its timer object: the same timer means the same read, another one sets both
// counts to zero. The QPointer turns null when the old timer is deleted, so a new timer at the
// same address is not mistaken for it.
void DtcInspection::follow_read_wait() {
  if (followed_wait == dtc->_loading_timer) return;
  followed_wait = dtc->_loading_timer;
  heartbeats_in_wait = 0;
  resends = 0;
}

// With a limit of 3, the fourth call returns at once and the countdown already running goes on.
void DtcInspection::resend_read(const char* why) {
  if (resends >= kMaxReadResends) return;
  const int sent_before = resends + 1;
  std::cout << "[DynamicDTCPage] " << why << ": DTC request sent again" << std::endl;
  // A new countdown for the new request; the counts of this read go on.
  dtc->_show_loading(QStringLiteral("Fetching DTC Codes..."), DynamicDTCPage::kReadWaitMs);
  // Taking over the new timer here keeps follow_read_wait from seeing a new read; it would set
  // resends to zero, and the limit would never be reached.
  followed_wait = dtc->_loading_timer;
  heartbeats_in_wait = 0;
  resends = sent_before;
  publish(protocol::CMD_READ_DTC);
}

// SAVSUC asks again at once. ECU and NOECU count as heartbeats, the identification words set that
// count back to 0, and other words change nothing.
void DtcInspection::on_agent_status(const QString& word) {
  if (!dtc->reading_codes()) return;
  follow_read_wait();
  if (word == QLatin1String(protocol::ST_SAVSUC)) {
    resend_read("The diagnostic service started again");
    return;
  }
  // The agent is identifying the ECU: its "SAVSUC" will tell when to ask.
  for (const char* identifying : {protocol::ST_GOTECU, protocol::ST_MODEDETECTED,
                                  protocol::ST_GOTINFO, protocol::ST_GOTPID})
    if (word == QLatin1String(identifying)) heartbeats_in_wait = 0;
  if (word != QLatin1String(protocol::ST_ECU) && word != QLatin1String(protocol::ST_NOECU)) return;
  // One heartbeat may have left the agent just before it took the request;
  // heartbeats are a second or more apart, so a second one says the agent
  // is idle and the request is not being worked on.
  if (++heartbeats_in_wait >= 2) resend_read("The diagnostic service is idle");
}

bool DtcInspection::hold_read_reply(const QVariantMap& packet) {
  if (!dtc->reading_codes()) return false;
  follow_read_wait();
  // Holding back makes sense only between the first resend and the last. With none sent, the reply
  // answers the first request; after the third, no further resend could bring another, so the page
  // gets this one.
  if (resends == 0 || resends >= kMaxReadResends) return false;
  const QVariantMap body = packet.value(QString::fromLatin1(protocol::KEY_DATA)).toMap();
  if (body.value(QString::fromLatin1(protocol::KEY_MSG)).toString() != QLatin1String(protocol::ST_COMER))
    return false;
  std::cout << "[DynamicDTCPage] The diagnostic service has not found the ECU again yet: waiting"
            << std::endl;
  // Two more heartbeats are now needed before idleness causes a resend; the countdown itself runs
  // on.
  heartbeats_in_wait = 0;
  return true;
}

void DtcInspection::on_link_ready() {
  if (!dtc->reading_codes()) return;
  follow_read_wait();
  resend_read("The broker link is back");
}

void DtcInspection::forget() {
  readiness = ReadinessSummary();
  frames.clear();
  // A readiness reply still on its way then no longer asks for frames.
  frames_next = false;
  show_lamp();
}

// Returns a copy, so the caller's frame stays good when a later reply refills the map.
std::optional<FreezeFrame> DtcInspection::frame_for(const QString& code) const {
  const auto found = frames.constFind(code);
  if (found == frames.cend()) return std::nullopt;
  return *found;
}

void DtcInspection::show_frame_beside(InfoPage* overlay, const QString& code) const {
  if (const auto frame = frame_for(code)) show_freeze_frame_beside(overlay, *frame);
}

// The view is made on first use and kept. A summary already held is shown before the new request
// goes out; the reply reaches the view through on_readiness_reply.
void DtcInspection::open_readiness_view() {
  if (!view) {
    view = new ReadinessView;
    view->attach_to(dtc->page);
    connect(view, &ReadinessView::refresh_requested, this, [this] {
      if (view) view->show_reading();
      publish(protocol::CMD_READINESS);
    });
  }
  if (readiness.valid) view->show_summary(readiness, model_year());
  view->show_reading();
  frames_next = false;
  publish(protocol::CMD_READINESS);
}

// A missing section, a VIN that is not a text and an exception while reading all end in 0, so
// callers need no error handling.
int DtcInspection::model_year() {
  try {
    const auto info = read_json_file(configs_dir() + QStringLiteral("/ecu_info.json"));
    const auto ecu = info.find(ecu_info_keys::ECU_INFO);
    if (ecu == info.end() || !ecu->is_object()) return 0;
    const auto vin = ecu->find(ecu_info_keys::VID);
    if (vin == ecu->end() || !vin->is_string()) return 0;
    return model_year_from_vin(QString::fromStdString(vin->get<std::string>()));
  } catch (const std::exception&) {
    return 0;
  }
}
