// Creation of the agent's three worker threads.
#pragma once

#include <pthread.h>

extern pthread_t g_mqtt_com_thrd_id;
extern pthread_t g_obd2_com_thrd_id;
extern pthread_t g_gpio_cntrl_thrd_id;

// 1 when all three threads were created, 0 at the first failure.
int create_threads();
