// The ECU indicator's looks: red while no ECU answers, green otherwise, and
// amber with a short text while the diagnostic service itself is silent or
// the panel's own broker link is down.
#pragma once

#include <QString>

class QPushButton;

extern const QString NoECU;  // red, white text; also the form's initial look
extern const QString onECU;  // green, black text
extern const QString NotAnswering;  // amber, black text
extern const QString kNotAnsweringText;  // "Not\nanswering"
extern const QString kNoBrokerText;      // "No\nbroker"

// FI 0 paints `btnIndicater` green, anything else red; either without text.
void onNoECU(QPushButton* btnIndicater, int FI);
// The diagnostic service does not answer: what the ECU does is unknown.
void show_not_answering(QPushButton* btnIndicater);
// The panel's own link to the broker is down: nothing of the agent or the
// ECU can be known.
void show_no_broker(QPushButton* btnIndicater);
