// Software update check through the update service.
#pragma once

#include <QVariant>

// Slot of btnChkupdate.
void CheckForUpdate();

// Slot of the bridge's ota_received; `data` as the bridge delivers it.
void on_ota_message(const QVariant& data);
