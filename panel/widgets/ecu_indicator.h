// The ECU indicator's looks: red while no ECU answers, green otherwise, and
// amber with a short text while the diagnostic service itself is silent.
#pragma once

#include <QString>

struct Ui_Form;

extern const QString NoECU;  // red, white text; also the form's initial look
extern const QString onECU;  // green, black text
extern const QString NotAnswering;  // amber, black text
extern const QString kNotAnsweringText;  // "Not\nanswering"

// FI 0 paints green, anything else red; either without text.
void onNoECU(Ui_Form* ui, int FI);
// The diagnostic service does not answer: what the ECU does is unknown.
void show_not_answering(Ui_Form* ui);
