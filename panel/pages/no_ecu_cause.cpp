#include "panel/pages/no_ecu_cause.h"

#include "common/protocol.h"

namespace {

const QString NO_ECU = QStringLiteral("No ECU connected");

// The GUI thread's: every packet is routed there.
QString s_cause;

struct cause_text {
  const char* word;
  const char* sentence;
};

constexpr cause_text SENTENCES[] = {
    {"no_interface",
     "The CAN interface is missing: check that the CAN adapter is fitted and connected to the "
     "unit"},
    {"bus_off",
     "The CAN controller is bus-off: check the bit rate in Settings, the wiring and the "
     "termination"},
    {"error_passive",
     "The CAN controller sees damaged frames: check the bit rate in Settings, the wiring and the "
     "termination"},
    {"no_ack",
     "Nothing on the CAN bus acknowledges: check that the cable is plugged into the vehicle's "
     "diagnostic socket"},
    {"quiet_bus", "The CAN bus works but no ECU answers: switch the ignition on"},
    {"refused",
     "The ECU refuses the requests: switch the ignition on with the engine off and wait a moment"},
};

QString packet_member(const QVariantMap& packet, const char* key) {
  const QVariant body = packet.value(QString::fromLatin1(protocol::KEY_DATA));
  if (body.typeId() != QMetaType::QVariantMap) return QString();
  const QVariant value = body.toMap().value(QString::fromLatin1(key));
  return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

}  // namespace

QString no_ecu_cause_sentence(const QString& cause) {
  for (const cause_text& c : SENTENCES) {
    if (cause == QLatin1String(c.word)) return QString::fromLatin1(c.sentence);
  }
  return QString();
}

void note_no_ecu_cause(const QVariantMap& packet) {
  const QString word = packet_member(packet, protocol::KEY_MSG);
  if (word == QLatin1String(protocol::ST_NOECU) || word == QLatin1String(protocol::ST_CANERR))
    s_cause = packet_member(packet, protocol::KEY_CAUSE);
  else if (word == QLatin1String(protocol::ST_ECU))
    s_cause.clear();
}

QString no_ecu_notice() {
  const QString sentence = no_ecu_cause_sentence(s_cause);
  return sentence.isEmpty() ? NO_ECU : NO_ECU + QLatin1Char('\n') + sentence;
}
