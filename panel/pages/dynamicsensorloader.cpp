/*
 * Shows the sensors of the configured engine type as tiles with a switch each and sends the switch
 * settings as one relay packet. An entry's position in sensors_config is its output number, which
 * ties tiles, states and packets together. Hidden entries get no tile but stay in the list, so the
 * numbers after them do not shift. load_sensors fills that list and has to run before
 * publish_states, which otherwise has no outputs to send.
 */
#include "panel/pages/dynamicsensorloader.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidget>
#include <iostream>
#include <stdexcept>

#include "common/config_keys.h"
#include "common/protocol.h"
#include "panel/base/agent_watch.h"
#include "panel/base/mqtt_publisher.h"
#include "panel/base/panel_json.h"
#include "panel/pages/config_reading.h"
#include "panel/pages/page_styles.h"
#include "panel/pages/relay_outputs.h"
#include "panel/pages/sensor_entry.h"
#include "panel/pages/sensor_map.h"
#include "panel/pages/sensor_name_migration.h"
#include "panel/pages/sensor_tile_grid.h"
#include "panel/widgets/togglebutton.h"

namespace {
constexpr int TILE_MIN_WIDTH = 160;
constexpr int TILE_PADDING = 10;
constexpr int SWITCH_WIDTH = 50;
constexpr int SWITCH_HEIGHT = 25;

QString entry_name(const nlohmann::ordered_json& entry) {
  return entry_text(entry, config_keys::NAME);
}
}  // namespace

DynamicSensorLoader::DynamicSensorLoader(QWidget* sensor_page, const QString& config_file_path,
                                         MqttPublisher* client)
    : QObject(sensor_page),
      page(sensor_page),
      mqtt_client(client),
      config_file(config_file_path),
      font_label(QString(), 10, QFont::Bold) {}

// Without a client the message is dropped, and the page still works as a display.
void DynamicSensorLoader::publish(const std::string& text) {
  if (mqtt_client) mqtt_client->publish(protocol::TOPIC_UI_TO_APP, text);
}

// The engine type read from the config names the top-level key that holds the list. No engine type
// or no list quietly gives an empty array; a wrong type is logged and gives the same.
nlohmann::ordered_json DynamicSensorLoader::read_sensor_list() const {
  try {
    const auto config = read_json_file(config_file);
    const QString engine_type = engine_type_of(config);
    if (engine_type.isEmpty()) return nlohmann::ordered_json::array();
    const auto engine = config.find(engine_type.toStdString());
    if (engine == config.end()) return nlohmann::ordered_json::array();
    if (!engine->is_object()) throw std::runtime_error("engine type entry is not an object");
    const auto sensors = engine->find(config_keys::SENSORS);
    if (sensors == engine->end()) return nlohmann::ordered_json::array();
    if (!sensors->is_array()) throw std::runtime_error("sensors is not an array");
    // One bad entry rejects the whole list: leaving it out would move every later sensor to
    // another output number.
    for (const auto& entry : *sensors)
      if (!entry.is_object()) throw std::runtime_error("sensor entry is not an object");
    return *sensors;
  } catch (const std::exception& error) {
    std::cout << "[DynamicSensorLoader] Failed to load config: " << error.what() << std::endl;
    return nlohmann::ordered_json::array();
  }
}

void DynamicSensorLoader::load_sensors() {
  publish(panel_command_text(protocol::TYP_OBD, protocol::CMD_IDLE));
  // Lists saved under the sensors' old names are renamed before they are read.
  migrate_sensor_names_file(config_file.toStdString());
  sensors_config = read_sensor_list();

  SensorTileGrid grid(page, /*frameless=*/false);
  for (std::size_t i = 0; i < sensors_config.size(); ++i) {
    const auto& entry = sensors_config[i];
    // A hidden entry still owns its output number.
    if (entry_show(entry) == 0) continue;
    // The tile counts from 1 while the code counts from 0. Of three entries with the middle one
    // hidden, the tiles read DO1 and DO3 and their switches drive outputs 0 and 2.
    const QString text = sensor_display_name(entry_name(entry)) +
                         QStringLiteral("\n(DO%1)").arg(static_cast<qulonglong>(i + 1));
    grid.add(make_tile(text, static_cast<int>(i)));
  }
}

// The frame has no parent until the caller adds it to the grid. The output number is fixed in the
// press handler, so a changed list needs new tiles.
QFrame* DynamicSensorLoader::make_tile(const QString& text, int output) {
  auto* tile = new QFrame;
  tile->setFrameShape(QFrame::StyledPanel);
  tile->setMinimumWidth(TILE_MIN_WIDTH);
  tile->setObjectName(SENSOR_TILE_NAME);

  auto* label = new QLabel(text, tile);
  label->setTextFormat(Qt::PlainText);
  label->setFont(font_label);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setWordWrap(true);
  label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  label->setStyleSheet(QStringLiteral("background: transparent; border: none; color: black;"));

  auto* toggle = new ToggleButton(tile);
  toggle->setFixedSize(SWITCH_WIDTH, SWITCH_HEIGHT);
  // Sets the field directly, before the press handler exists, so building a tile publishes no
  // relay packet.
  toggle->_checked = relay_output_state(output) == 1;
  // Only the state at build time; set_switches_enabled changes it for tiles already on the page.
  toggle->setEnabled(agent_answering());
  toggle->start_animation();
  toggle->set_press_handler(
      [this, output, toggle](QMouseEvent* event) { on_toggle(event, output, toggle); });

  auto* layout = new QHBoxLayout(tile);
  layout->setContentsMargins(TILE_PADDING, TILE_PADDING, TILE_PADDING, TILE_PADDING);
  layout->setSpacing(TILE_PADDING);
  layout->addWidget(label);
  layout->addStretch();
  layout->addWidget(toggle);
  return tile;
}

// Flips the switch first and then sends the states of all listed outputs, not just the pressed
// one.
void DynamicSensorLoader::on_toggle(QMouseEvent* event, int output, ToggleButton* toggle_widget) {
  if (event) event->accept();
  toggle_widget->_checked = !toggle_widget->_checked;
  toggle_widget->start_animation();
  const int state = toggle_widget->_checked ? 1 : 0;
  std::map<int, int> states = entry_states();
  // entry_states reads the recorded relay state, which this press has not changed, so the new
  // value is put over it. With three shown outputs all off, pressing output 1 sends 0, 1, 0.
  states[output] = state;
  send_states(states);
  const std::size_t index = static_cast<std::size_t>(output);
  const QString key = index < sensors_config.size()
                          ? sensor_state_key(entry_name(sensors_config[index]))
                          : QStringLiteral("DO%1").arg(output);
  std::cout << key.toStdString() << " toggled → " << state << std::endl;
}

// Gives every entry a state. A hidden one is sent as 0 even if its relay is recorded as on, since
// the page offers no switch to turn it off.
std::map<int, int> DynamicSensorLoader::entry_states() const {
  std::map<int, int> states;
  for (std::size_t i = 0; i < sensors_config.size(); ++i) {
    const int output = static_cast<int>(i);
    states[output] = entry_show(sensors_config[i]) == 0 ? 0 : relay_output_state(output);
  }
  return states;
}

void DynamicSensorLoader::send_states(const std::map<int, int>& states) {
  const std::string text = relay_packet_text(states);
  publish(text);
  std::cout << "[MQTT] Published: " << text << std::endl;
}

// Sends the recorded states without any press, with hidden outputs forced to 0.
void DynamicSensorLoader::publish_states() { send_states(entry_states()); }

void DynamicSensorLoader::set_switches_enabled(bool enabled) {
  // The search goes through all levels below the page, so it finds the switches inside their tiles
  // without a separate list.
  for (ToggleButton* toggle : page->findChildren<ToggleButton*>()) toggle->setEnabled(enabled);
}
