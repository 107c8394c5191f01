// libFuzzer entry: arbitrary frame sequences against one exchange.
// Built with clang only (OBD_BUILD_FUZZ=ON); run: fuzz_exchange -max_total_time=60
#include <cstdio>

#include "frame_sequence.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The exchange logs every frame; the fuzzer's own output matters here.
  if (freopen("/dev/null", "w", stdout) == nullptr) return 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sequence_outcome o = run_frame_sequence(data, size);
  if (o.reply_len > REPLY_BUFFER_SIZE) __builtin_trap();
  return 0;
}
