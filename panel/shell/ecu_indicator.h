// The ECU indicator's two looks: red while no ECU answers, green otherwise.
#pragma once

#include <QString>

struct Ui_Form;

extern const QString NoECU;  // red, white text; also the form's initial look
extern const QString onECU;  // green, black text

// FI 0 paints green, anything else red.
void onNoECU(Ui_Form* ui, int FI);
