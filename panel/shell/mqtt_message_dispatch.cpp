#include "panel/shell/mqtt_message_dispatch.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <nlohmann/json.hpp>
#include <algorithm>
#include <optional>

#include "common/protocol.h"
#include "panel/base/console_log.h"
#include "panel/base/json_variant.h"
#include "panel/shell/mqtt_bridge.h"

namespace {

bool is_utf8(const std::string& payload) {
  QStringDecoder decoder(QStringDecoder::Utf8);
  const QString ignored = decoder.decode(QByteArrayView(payload.data(), qsizetype(payload.size())));
  return !decoder.hasError();
}

// Far deeper than any packet of the agent or the update service; turning a
// deeper document into Qt values would recurse once per level on the network
// thread's stack, so such a payload is handled as text instead.
constexpr int kMaxJsonDepth = 100;  // nested containers

std::optional<QVariant> parse_json(const std::string& payload) {
  int deepest = 0;  // of the innermost container, the outermost being 0
  const nlohmann::json::parser_callback_t track_depth =
      [&deepest](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        deepest = std::max(deepest, depth);
        return true;
      };
  const auto document = nlohmann::json::parse(payload, track_depth, /*allow_exceptions=*/false);
  if (document.is_discarded() || deepest >= kMaxJsonDepth) return std::nullopt;
  return json_to_variant(document);
}

void dispatch_agent_message(MQTTBridge& bridge, const std::string& payload) {
  if (!is_utf8(payload)) {
    emit bridge.message_received(QByteArray(payload.data(), qsizetype(payload.size())));
    log_line("[MQTT] Binary ECU message received");
  } else if (const auto value = parse_json(payload)) {
    emit bridge.message_received(*value);
    log_debug_line("[MQTT] ECU message received: " + payload);
  } else {
    emit bridge.message_received(QString::fromStdString(payload));
    log_line("[MQTT] Non-JSON ECU message: " + payload);
  }
}

void dispatch_update_message(MQTTBridge& bridge, const std::string& payload) {
  if (!is_utf8(payload)) {
    log_line("[MQTT] Binary OTA message received");
  } else if (const auto value = parse_json(payload)) {
    emit bridge.ota_received(*value);
    log_line("[MQTT] OTA message received: " + payload);
  } else {
    log_line("[MQTT] Non-JSON OTA message: " + payload);
  }
}

}  // namespace

void dispatch_mqtt_message(MQTTBridge& bridge, const std::string& topic,
                           const std::string& payload) {
  if (topic == protocol::TOPIC_APP_TO_UI)
    dispatch_agent_message(bridge, payload);
  else if (topic == protocol::TOPIC_FOTA_TO_UI)
    dispatch_update_message(bridge, payload);
  // The panel subscribes to nothing else; any other topic is not for the panel.
}
