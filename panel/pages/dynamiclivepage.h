// Live data page (page_3): one tile per shown live sensor, fed by live replies.
#pragma once

#include <QFont>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <functional>
#include <nlohmann/json.hpp>

#include "common/paths.h"

class LiveTrends;
class MqttPublisher;
class QFrame;
class QLabel;
class QWidget;

class DynamicLivePage : public QObject {
  Q_OBJECT

 public:
  DynamicLivePage(QWidget* live_page, MqttPublisher* mqtt_client,
                  const QString& config_path = QString::fromLatin1(paths::CONFIG_JSON));
  ~DynamicLivePage() override;

  // live_page.sensors of config.json; empty when absent or unreadable.
  nlohmann::ordered_json load_config() const;
  // Builds the page and asks the agent for live data (twice).
  void load_live_sensors();
  // Sends the live command, then holds the GUI thread for the pause.
  void request_live_data();
  // One live reply (TYP 1, CMD 2).
  void on_mqtt_response(const QVariantMap& data);

  // Values older than this are no longer shown: a pass of the agent over
  // every shown sensor takes well under a second on a vehicle that answers.
  static constexpr qint64 kStaleAfterMs = 5000;
  // Puts "--" back into every tile when the last reply is older than
  // kStaleAfterMs; runs every second.
  void drop_stale_values();
  // A text in place of the tiles, saying why no values come ("No ECU
  // connected", ...); an empty text shows the tiles again.
  void show_notice(const QString& text);
  QString notice_text() const;
  // The agent reports ("ECU", "NOECU") while the page is current.
  void on_agent_status(const QString& word);
  // The diagnostic service went silent.
  void on_service_silent();

  // One tile's value label; a name shown twice has two tiles.
  struct ValueTile {
    QString name;
    QLabel* value_label;
    QString unit;
    bool supported = true;  // false: the identified ECU does not answer it
  };
  // The value text of a tile whose sensor the identified ECU does not answer.
  static const QString kNotSupportedText;
  // The line above the tiles naming the chosen sensors left out of the page
  // because the identified ECU does not answer them; empty when none.
  QString left_out_text() const;

  QWidget* page;
  MqttPublisher* mqtt_client;
  QString config_path;
  QFont font_label;
  // ecu_info.json beside config.json: which sensors the vehicle answers.
  QString ecu_info_path;
  nlohmann::ordered_json sensors = nlohmann::ordered_json::array();
  // The sensors shown (by `name`, with their `fname`) in config.json as the
  // panel found it at start, before any refresh from the ECU's PIDs turned
  // the unsupported ones off: what the user chose.
  QList<QPair<QString, QString>> chosen_at_start;
  QList<ValueTile> param_labels;
  QVariantMap live_data;
  // Pause after each live command; lets the agent take the command in
  // before the page goes on (benchmarks set it to 0).
  int request_pause_ms = 100;
  // Milliseconds of a steady clock; tests give their own.
  std::function<qint64()> clock;
  QTimer stale_timer;
  // Each sensor's last minute, its plot and the recording.
  LiveTrends* trends = nullptr;

 private:
  QFrame* make_tile(const nlohmann::ordered_json& entry, bool supported);
  void show_left_out(const QStringList& names);
  // The stacked widget showed another page: a running recording ends.
  void on_page_changed();
  QPointer<class QLabel> left_out;
  void write_no_values();
  QPointer<class QLabel> notice;
  qint64 last_values_ms = -1;  // clock() of the last reply with values, -1: none since the build
};
