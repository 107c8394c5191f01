// Home page (page_2): one tile per shown sensor of the engine type, each with
// a switch for the relay output the sensor's position in the list owns.
#pragma once

#include <QFont>
#include <QHash>
#include <QObject>
#include <QString>
#include <nlohmann/json.hpp>

class MqttPublisher;
class QFrame;
class QMouseEvent;
class QWidget;
class ToggleButton;

// Switch state (0 off, 1 on) per state key, kept for the life of the process
// so a switch shows what the user last gave it across rebuilds.
extern QHash<QString, int> GLOBAL_SENSOR_STATES;

class DynamicSensorLoader : public QObject {
  Q_OBJECT

 public:
  // Stores its arguments and builds nothing; owned by the page.
  DynamicSensorLoader(QWidget* sensor_page, const QString& config_file,
                      MqttPublisher* mqtt_client);

  // Rebuilds the page from the configuration file.
  void load_sensors();
  // Press handler of each switch.
  void on_toggle(QMouseEvent* event, const QString& sensor_key, ToggleButton* toggle_widget);
  // Sends the relay packet with one output per sensor entry.
  void publish_states();

  QWidget* page;
  MqttPublisher* mqtt_client;
  QString config_file;
  QFont font_label;
  // The engine type's `sensors` of the last build, hidden entries included.
  nlohmann::ordered_json sensors_config = nlohmann::ordered_json::array();

 private:
  nlohmann::ordered_json read_sensor_list() const;
  QFrame* make_tile(const QString& text, const QString& state_key);
  void publish(const std::string& text);
};
