#include "agent/core/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "agent/relays/relay_shutdown.h"

namespace {

// The relay thread wakes at least every 500 ms; this leaves it several turns.
constexpr int RELAYS_OFF_WAIT_MS = 2000;

sigset_t stop_set() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

int block_stop_signals() {
  sigset_t set = stop_set();
  int rc = pthread_sigmask(SIG_BLOCK, &set, nullptr);
  if (rc == 0) return 1;
  errno = rc;
  perror("MAIN_ERROR : Failed to block the stop signals");
  return 0;
}

void stop_on_signal() {
  sigset_t set = stop_set();
  int number = 0;
  while (sigwait(&set, &number) != 0) {
  }
  printf("MAIN_INFO : %s received, setting the relays off and exiting.\n", strsignal(number));
  if (gpio_all_off_for_exit(RELAYS_OFF_WAIT_MS) == 0)
    printf("MAIN_ERROR : The relay thread did not set the relays off in time.\n");
  fflush(stdout);
  fflush(stderr);
  // Not exit(): the worker threads are still running and must not meet the
  // process's static objects being destroyed under them.
  _exit(0);
}
