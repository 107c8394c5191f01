// Home page (page_2): one tile per shown sensor of the engine type, each with
// a switch for the relay output the sensor's position in the list owns. A
// switch shows the state the panel last sent for its output (relay_outputs.h).
#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <map>
#include <nlohmann/json.hpp>

class MqttPublisher;
class QFrame;
class QMouseEvent;
class QWidget;
class ToggleButton;

class DynamicSensorLoader : public QObject {
  Q_OBJECT

 public:
  // Stores its arguments and builds nothing; owned by the page.
  DynamicSensorLoader(QWidget* sensor_page, const QString& config_file,
                      MqttPublisher* mqtt_client);

  // Rebuilds the page from the configuration file.
  void load_sensors();
  // Press handler of each switch: flips `output` alone and sends the packet.
  void on_toggle(QMouseEvent* event, int output, ToggleButton* toggle_widget);
  // Sends the relay packet with one output per sensor entry: each output as
  // last sent, a hidden entry's off.
  void publish_states();
  // Off while the diagnostic service is silent: a touch would move the
  // switch while no relay follows it.
  void set_switches_enabled(bool enabled);

  QWidget* page;
  MqttPublisher* mqtt_client;
  QString config_file;
  QFont font_label;
  // The engine type's `sensors` of the last build, hidden entries included.
  nlohmann::ordered_json sensors_config = nlohmann::ordered_json::array();

 private:
  nlohmann::ordered_json read_sensor_list() const;
  // One state per entry: as last sent, a hidden entry's off.
  std::map<int, int> entry_states() const;
  void send_states(const std::map<int, int>& states);
  QFrame* make_tile(const QString& text, int output);
  void publish(const std::string& text);
};
