// CPU time of the exchange per received frame while it reassembles 4095-byte
// messages, against the time one 8-byte classic frame takes on a 500 kbit/s
// bus. Run on demand: build/<tree>/bin/bench_isotp_reassembly
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "agent/bus/can_interface.h"
#include "agent/bus/isotp_exchange.h"
#include "can_frames.h"

namespace {

constexpr double WIRE_FRAME_US = 250.0;  // 8-byte classic frame at 500 kbit/s, stuffing included
constexpr size_t MESSAGE_LENGTH = 4095;

long long thread_cpu_ns() {
  struct timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// Room for a whole message in the descriptor pair, so the ECU side can be
// written ahead without a second thread competing for the CPU.
void enlarge_buffers(int fd) {
  int size = 16 << 20;
  if (setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &size, sizeof size) != 0)
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
}

void BM_ReassembleLongestMessage(benchmark::State& state) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds) != 0) {
    state.SkipWithError("socketpair failed");
    return;
  }
  enlarge_buffers(fds[1]);
  can_cfg[0].socket_fd = fds[0];
  std::vector<uint8_t> payload(MESSAGE_LENGTH);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(0x30 + i % 40);
  const std::vector<can_frame> frames = segment_message(0x7E8, payload);

  // The exchange logs every frame; its cost counts, the terminal does not.
  fflush(stdout);
  int saved_stdout = dup(STDOUT_FILENO);
  int null_fd = open("/dev/null", O_WRONLY);
  dup2(null_fd, STDOUT_FILENO);

  uint8_t request[8] = {0x02, 0x09, 0x02, 0, 0, 0, 0, 0};
  std::vector<uint8_t> reply(REPLY_BUFFER_SIZE);
  long long cpu_ns = 0;
  long long frames_received = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (const can_frame& frame : frames) {
      if (send(fds[1], &frame, sizeof frame, MSG_DONTWAIT) != sizeof frame) {
        state.SkipWithError("the ECU side could not queue a whole message");
        break;
      }
    }
    can_frame sink;
    while (recv(fds[1], &sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
    state.ResumeTiming();
    size_t reply_len = 0;
    long long begin = thread_cpu_ns();
    exchange_result result = send_obd2_request(1, request, sizeof request, reply.data(), &reply_len, REQ_KIND_LIVE);
    cpu_ns += thread_cpu_ns() - begin;
    frames_received += static_cast<long long>(frames.size());
    if (result != exchange_result::answer || reply_len != MESSAGE_LENGTH + 1) state.SkipWithError("reassembly failed");
    benchmark::DoNotOptimize(reply.data());
  }

  fflush(stdout);
  dup2(saved_stdout, STDOUT_FILENO);
  close(saved_stdout);
  close(null_fd);
  close(fds[0]);
  close(fds[1]);
  can_cfg[0].socket_fd = -1;

  if (frames_received == 0) return;
  double us_per_frame = cpu_ns / 1000.0 / static_cast<double>(frames_received);
  state.counters["cpu_us_per_frame"] = us_per_frame;
  state.counters["times_faster_than_wire"] = WIRE_FRAME_US / us_per_frame;
  fprintf(stderr, "reassembly: %.3f us CPU per received frame, %.0f times faster than one frame on a 500 kbit/s bus (%.2f ms)\n",
          us_per_frame, WIRE_FRAME_US / us_per_frame, WIRE_FRAME_US / 1000.0);
}

BENCHMARK(BM_ReassembleLongestMessage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
