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
#include "panel/pages/config_reading.h"
#include "panel/pages/page_styles.h"
#include "panel/pages/sensor_entry.h"
#include "panel/pages/sensor_map.h"
#include "panel/pages/sensor_tile_grid.h"
#include "panel/shell/mqtt_publisher.h"
#include "panel/shell/panel_json.h"
#include "panel/widgets/togglebutton.h"

QHash<QString, int> GLOBAL_SENSOR_STATES;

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

void DynamicSensorLoader::publish(const std::string& text) {
  if (mqtt_client) mqtt_client->publish(protocol::TOPIC_UI_TO_APP, text);
}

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
  sensors_config = read_sensor_list();

  SensorTileGrid grid(page, /*frameless=*/false);
  for (std::size_t i = 0; i < sensors_config.size(); ++i) {
    const auto& entry = sensors_config[i];
    const QString name = entry_name(entry);
    const QString key = sensor_state_key(name);
    const double show = entry_show(entry);
    if (!GLOBAL_SENSOR_STATES.contains(key)) GLOBAL_SENSOR_STATES.insert(key, show == 1 ? 1 : 0);
    // A hidden entry still owns its output number.
    if (show == 0) continue;
    const QString text =
        sensor_display_name(name) + QStringLiteral("\n(DO%1)").arg(static_cast<qulonglong>(i + 1));
    grid.add(make_tile(text, key));
  }
}

QFrame* DynamicSensorLoader::make_tile(const QString& text, const QString& state_key) {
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
  toggle->_checked = GLOBAL_SENSOR_STATES.value(state_key) == 1;
  toggle->start_animation();
  toggle->set_press_handler([this, state_key, toggle](QMouseEvent* event) {
    on_toggle(event, state_key, toggle);
  });

  auto* layout = new QHBoxLayout(tile);
  layout->setContentsMargins(TILE_PADDING, TILE_PADDING, TILE_PADDING, TILE_PADDING);
  layout->setSpacing(TILE_PADDING);
  layout->addWidget(label);
  layout->addStretch();
  layout->addWidget(toggle);
  return tile;
}

void DynamicSensorLoader::on_toggle(QMouseEvent* event, const QString& sensor_key,
                                    ToggleButton* toggle_widget) {
  toggle_widget->_checked = !toggle_widget->_checked;
  toggle_widget->start_animation();
  const int state = toggle_widget->_checked ? 1 : 0;
  GLOBAL_SENSOR_STATES.insert(sensor_key, state);
  publish_states();
  std::cout << sensor_key.toStdString() << " toggled → " << state << std::endl;
  if (event) event->accept();
}

void DynamicSensorLoader::publish_states() {
  nlohmann::ordered_json outputs = nlohmann::ordered_json::object();
  for (std::size_t i = 0; i < sensors_config.size(); ++i) {
    const auto& entry = sensors_config[i];
    const QString key = sensor_state_key(entry_name(entry));
    int state = GLOBAL_SENSOR_STATES.value(key, 0);
    if (entry_show(entry) == 0) {
      state = 0;
      GLOBAL_SENSOR_STATES.insert(key, 0);
    }
    outputs["DO" + std::to_string(i)] = state;
  }
  nlohmann::ordered_json packet = {
      {protocol::KEY_TYP, protocol::TYP_RELAY},
      {protocol::KEY_CMD, protocol::CMD_RELAY_SET},
      {protocol::KEY_DATA,
       {{protocol::KEY_METHOD, protocol::RELAY_METHOD_STATUS},
        {protocol::KEY_PARAMS,
         {{protocol::KEY_MSGID, protocol::RELAY_MSGID_DO_VAL}, {protocol::KEY_DO, outputs}}}}}};
  const std::string text = panel_json_text(packet);
  publish(text);
  std::cout << "[MQTT] Published: " << text << std::endl;
}
