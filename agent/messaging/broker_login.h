// The agent's login at the broker: the service's login file (common/mqtt_login.h),
// read again before every connect so that new credentials from a reinstall
// apply at the next connection.
#pragma once

#include <MQTTClient.h>

// Sets the user name and password of `options` from the login file, or
// clears them when there is none or it cannot be used. Logs once per change
// of outcome; the password is never printed.
void mqtt_apply_login(MQTTClient_connectOptions* options);
