// Every test process gets a network namespace of its own, so its bus "can0"
// never meets the bus of a test running beside it.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>

#include <cstdio>

// The stand-in is preloaded ahead of any sanitizer runtime, which those
// runtimes otherwise refuse.
extern "C" const char* __asan_default_options() { return "verify_asan_link_order=0"; }

int main(int argc, char** argv) {
  if (unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
    perror("unshare (network namespace)");
    return 1;
  }
  signal(SIGPIPE, SIG_IGN);  // a simulator that exited must fail a test, not end the run
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
