#include "panel/shell/update_flow.h"

void CheckForUpdate() {}

void on_ota_message(const QVariant&) {}
