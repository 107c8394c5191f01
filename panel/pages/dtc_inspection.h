// The DTC page's inspection part: the lamp and code count above the lists,
// the Readiness view, and the freeze frames shown beside a code's document.
// After each DTC read it asks the agent for readiness, and once that has
// come, for the freeze frames: one command at a time, and only while the
// DTC page is on the screen (a command would end another page's live data).
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <optional>

#include "panel/pages/freezeframeview.h"
#include "panel/pages/readiness_summary.h"

class DynamicDTCPage;
class InfoPage;
class QFrame;
class QLabel;
class QPushButton;
class ReadinessView;

class DtcInspection : public QObject {
  Q_OBJECT

 public:
  // Puts the lamp row at the top of the page.
  explicit DtcInspection(DynamicDTCPage* dtc_page);

  // A DTC reply came: readiness (then freeze frames) is read next.
  void after_dtc_read();
  // TYP 1, CMD 5 (reply or error status).
  void on_readiness_reply(const QVariantMap& packet);
  // TYP 1, CMD 6 (reply or error status).
  void on_freeze_frame_reply(const QVariantMap& packet);
  void open_readiness_view();
  // A status word of the agent. While a read waits, the agent coming back
  // (the end of its start-up, or idle heartbeats that a working agent does
  // not send) means the request was lost with the agent: it is sent again.
  void on_agent_status(const QString& word);
  // The panel's broker link is up again: a reply sent meanwhile is lost.
  void on_link_ready();
  // A DTC reply (TYP 1, CMD 1) before the page has it: true when it is held
  // back. A request sent again to an agent that came back can meet it before
  // it has found the ECU again ("COMER"); the read then waits for the end of
  // that identification and is sent once more.
  bool hold_read_reply(const QVariantMap& packet);
  // A lost read is asked again at most this often per read.
  static constexpr int kMaxReadResends = 3;
  int read_resends() const { return resends; }

  // The codes were cleared: lamp, count and frames are no longer known.
  void forget();
  std::optional<FreezeFrame> frame_for(const QString& code) const;
  // Adds the code's freeze frame, if any, beside its document.
  void show_frame_beside(InfoPage* overlay, const QString& code) const;

  // The model year from ecu_info.json's VIN; 0 when it does not say.
  static int model_year();

  QFrame* lamp_row = nullptr;
  QLabel* lamp_label = nullptr;
  QLabel* count_label = nullptr;
  QPushButton* readiness_button = nullptr;
  ReadinessSummary readiness;
  QHash<QString, FreezeFrame> frames;
  QPointer<ReadinessView> view;

 private:
  bool page_on_screen() const;
  void publish(int cmd);
  void show_lamp();
  // Counts of the read wait now running; a new wait starts them afresh.
  void follow_read_wait();
  void resend_read(const char* why);
  DynamicDTCPage* dtc;
  QPointer<QTimer> followed_wait;  // the end timer of the read wait counted
  int heartbeats_in_wait = 0;
  int resends = 0;
  bool frames_next = false;  // the readiness asked for after a DTC read: frames follow
};
