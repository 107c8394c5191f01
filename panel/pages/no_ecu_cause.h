// Why no ECU answers, as the agent's "NOECU" and "CANERR" packets tell it
// ("CAUSE"), in one sentence saying what to check.
#pragma once

#include <QString>
#include <QVariantMap>

// The sentence for a cause word ("bus_off", ...); empty for a packet without
// a cause or a word this panel does not know.
QString no_ecu_cause_sentence(const QString& cause);

// Keeps the cause of an agent packet: a "NOECU" or "CANERR" sets it (or
// clears it when the packet has none), an "ECU" clears it; other packets
// leave it.
void note_no_ecu_cause(const QVariantMap& packet);

// "No ECU connected", and below it the sentence of the last cause noted.
QString no_ecu_notice();
