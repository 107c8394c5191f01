// vcan-hub NAME: the stand-in CAN bus of interface NAME in this network
// namespace, until SIGINT or SIGTERM.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/command_line.h"
#include "tools/vcan/vcan_hub.h"

namespace {

int g_stop_pipe[2] = {-1, -1};

void request_stop(int) {
  char byte = 1;
  ssize_t ignored = write(g_stop_pipe[1], &byte, 1);
  (void)ignored;
}

}  // namespace

int main(int argc, char** argv) {
  const command_line::syntax syntax = {
      "vcan-hub", "NAME",
      "The stand-in CAN bus of interface NAME (for example can0) in this network namespace,\n"
      "until SIGINT or SIGTERM. Wire format: docs/can-stand-in.md.",
      {{"--fault", "FAULT",
        "bus-off or error-passive: carry no frame, each sender's controller reports it"}},
      1, 1};
  command_line::parsed parsed;
  const int ends_with = command_line::parse(argc, argv, syntax, &parsed);
  if (ends_with != command_line::RUN) return ends_with;
  const char* name = parsed.arguments[0].c_str();
  vcan_fault fault = vcan_fault::none;
  if (const char* given = parsed.value("--fault")) {
    if (strcmp(given, "bus-off") == 0) {
      fault = vcan_fault::bus_off;
    } else if (strcmp(given, "error-passive") == 0) {
      fault = vcan_fault::error_passive;
    } else {
      return command_line::refuse(syntax, std::string("unknown fault \"") + given + "\"");
    }
  }
  vcan_hub* hub = vcan_hub_open(name, fault);
  if (hub == nullptr) {
    if (errno == EADDRINUSE)
      fprintf(stderr, "vcan-hub: %s is already served in this network namespace\n", name);
    else
      fprintf(stderr, "vcan-hub: cannot serve %s: %s\n", name, strerror(errno));
    return 1;
  }
  if (pipe(g_stop_pipe) < 0) {
    perror("vcan-hub: pipe");
    return 1;
  }
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = request_stop;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);

  printf("vcan-hub: serving %s\n", name);
  fflush(stdout);
  int served = vcan_hub_serve(hub, g_stop_pipe[0]);
  vcan_hub_close(hub);
  if (!served) {
    perror("vcan-hub: wait failed");
    return 1;
  }
  return 0;
}
