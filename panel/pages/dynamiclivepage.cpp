#include "panel/pages/dynamiclivepage.h"

#include <QFrame>
#include <QLabel>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>
#include <iostream>
#include <stdexcept>

#include "common/config_keys.h"
#include "common/protocol.h"
#include "panel/pages/config_reading.h"
#include "panel/pages/live_trends.h"
#include "panel/pages/live_value_text.h"
#include "panel/pages/page_styles.h"
#include "panel/pages/sensor_entry.h"
#include "panel/pages/sensor_tile_grid.h"
#include "panel/shell/json_variant.h"
#include "panel/shell/mqtt_publisher.h"
#include "panel/shell/panel_json.h"

namespace {
constexpr int TILE_MIN_WIDTH = 150;
constexpr int TILE_MIN_HEIGHT = 100;
const QString UNKNOWN = QStringLiteral("UNKNOWN");
const QString NO_VALUE = QStringLiteral("--");
}  // namespace

DynamicLivePage::DynamicLivePage(QWidget* live_page, MqttPublisher* client,
                                 const QString& path)
    : QObject(live_page),
      page(live_page),
      mqtt_client(client),
      config_path(path),
      font_label(QString(), 12, QFont::Bold) {
  sensors = load_config();
  trends = new LiveTrends(page, this);
}

nlohmann::ordered_json DynamicLivePage::load_config() const {
  try {
    const auto config = read_json_file(config_path);
    if (!config.is_object()) throw std::runtime_error("config.json is not an object");
    const auto live = config.find(config_keys::LIVE_PAGE);
    if (live == config.end()) return nlohmann::ordered_json::array();
    if (!live->is_object()) throw std::runtime_error("live_page is not an object");
    const auto list = live->find(config_keys::SENSORS);
    if (list == live->end()) return nlohmann::ordered_json::array();
    if (!list->is_array()) throw std::runtime_error("live_page.sensors is not an array");
    return *list;
  } catch (const std::exception& error) {
    std::cout << "[DynamicLivePage] Failed to load config.json: " << error.what() << std::endl;
    return nlohmann::ordered_json::array();
  }
}

void DynamicLivePage::request_live_data() {
  if (mqtt_client)
    mqtt_client->publish(protocol::TOPIC_UI_TO_APP,
                         panel_command_text(protocol::TYP_OBD, protocol::CMD_LIVE));
  std::cout << "[DynamicLivePage] Sent live data request" << std::endl;
  if (request_pause_ms > 0) QThread::msleep(static_cast<unsigned long>(request_pause_ms));
}

void DynamicLivePage::load_live_sensors() {
  std::cout << "Load Live Page Is Called--->\n\n\n\n" << std::flush;
  sensors = load_config();
  param_labels.clear();
  request_live_data();

  trends->begin_build();
  SensorTileGrid grid(page, /*frameless=*/true);
  for (const auto& entry : sensors)
    if (entry_show(entry) == 1) grid.add(make_tile(entry));
  trends->add_controls();

  request_live_data();
}

QFrame* DynamicLivePage::make_tile(const nlohmann::ordered_json& entry) {
  const QString unit = entry_text(entry, config_keys::UNIT);
  auto* tile = new QFrame;
  tile->setFrameShape(QFrame::StyledPanel);
  tile->setMinimumSize(TILE_MIN_WIDTH, TILE_MIN_HEIGHT);
  tile->setObjectName(SENSOR_TILE_NAME);

  auto* name_label = new QLabel(entry_text(entry, config_keys::FNAME, UNKNOWN), tile);
  name_label->setTextFormat(Qt::PlainText);
  name_label->setFont(font_label);
  name_label->setAlignment(Qt::AlignCenter);
  name_label->setWordWrap(true);
  name_label->setStyleSheet(QStringLiteral("color: blue;"));

  auto* value_label = new QLabel(NO_VALUE + QLatin1Char(' ') + unit, tile);
  value_label->setTextFormat(Qt::PlainText);
  value_label->setFont(font_label);
  value_label->setAlignment(Qt::AlignCenter);
  value_label->setStyleSheet(QStringLiteral("color: black; font-size: 18px;"));

  auto* layout = new QVBoxLayout(tile);
  layout->addWidget(name_label);
  layout->addWidget(value_label);

  param_labels.append({entry_text(entry, config_keys::NAME, UNKNOWN), value_label, unit});
  trends->watch_tile(tile, param_labels.last().name, name_label->text(), unit);
  return tile;
}

void DynamicLivePage::on_mqtt_response(const QVariantMap& data) {
  if (integer_member(data, QString::fromLatin1(protocol::KEY_TYP)) != protocol::TYP_OBD ||
      integer_member(data, QString::fromLatin1(protocol::KEY_CMD)) != protocol::CMD_LIVE)
    return;
  const QVariant body = data.value(QString::fromLatin1(protocol::KEY_DATA), QVariantMap());
  if (body.typeId() != QMetaType::QVariantMap) {
    std::cout << "[DynamicLivePage] Failed to process live data: DATA is not an object"
              << std::endl;
    return;
  }
  live_data = body.toMap();
  for (const ValueTile& tile : param_labels) {
    const auto value = live_data.constFind(tile.name);
    const QString text = value == live_data.cend() ? NO_VALUE : live_value_text(*value);
    tile.value_label->setText(text + QLatin1Char(' ') + tile.unit);
  }
  trends->on_values(live_data);
  std::cout << "[DynamicLivePage] Live data updated from broker" << std::endl;
}
