// Stands for libgpiod 2's <gpiod.h> where only 1.6 is installed, so that the
// relay line driver's libgpiod 2 path is compiled and tested here too.
#pragma once

#include "../gpiod_v2_api.h"
