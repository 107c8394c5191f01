// Carries MQTT messages from the client's network thread to the GUI thread.
#pragma once

#include <QObject>
#include <QVariant>

// Create on the GUI thread before the client thread starts: signals emitted
// on the network thread then reach GUI receivers as queued calls, one at a
// time, in arrival order.
//
// Payload of both signals:
//   valid JSON           -> the parsed value (json_to_variant): an object is a
//                           QVariantMap, an array a QVariantList, ...
//   UTF-8 text, not JSON -> QString with that text (message_received only)
//   not UTF-8            -> QByteArray with the raw bytes (message_received only)
class MQTTBridge : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 signals:
  // A message of the agent (topic "dt/app_to_ui/resp").
  void message_received(const QVariant& data);
  // A message of the update service (topic "dt/fota_to_ui/resp").
  void ota_received(const QVariant& data);
  // A (re)connection is complete: the idle commands that every connection
  // begins with are out, so a page may ask the agent again.
  void link_ready();
  // The connection to the broker was lost, or a connect attempt failed:
  // nothing of the agent can be heard until the next link_ready().
  void link_lost();
};
