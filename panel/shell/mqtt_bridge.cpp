#include "panel/shell/mqtt_bridge.h"
