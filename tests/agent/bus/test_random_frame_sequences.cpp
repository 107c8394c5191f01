/*
 * Feeds 300 pseudo-random frame sequences to the exchange code and checks that each ends with a
 * known result and a reply length within the buffer. Each input is one leading byte followed by
 * 10-byte records of selector, DLC, PCI byte and seven data bytes.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "frame_sequence.h"

namespace {

// Sequences leaning towards first and consecutive frames, so that
// reassembly, its bounds and the sequence check are what gets exercised.
std::vector<uint8_t> random_input(std::mt19937& rng) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<uint8_t> input = {static_cast<uint8_t>(byte(rng))};
  // Up to 700 frames can exceed the 585 consecutive frames of a longest message.
  int frames = std::uniform_int_distribution<int>(1, 700)(rng);
  // Runs on across first frames without restarting, so broken sequences occur besides good ones.
  int sequence = 1;
  for (int f = 0; f < frames; ++f) {
    uint8_t selector = static_cast<uint8_t>(byte(rng) % 10 == 0 ? byte(rng) : byte(rng) & 0x03);
    uint8_t dlc = static_cast<uint8_t>(byte(rng) % 8 == 0 ? byte(rng) : 8);
    uint8_t pci;
    int kind = byte(rng) % 10;
    if (kind == 0) pci = static_cast<uint8_t>(0x10 | (byte(rng) & 0x0F));
    else if (kind < 8) pci = static_cast<uint8_t>(0x20 | (sequence++ & 0x0F));
    else pci = static_cast<uint8_t>(byte(rng));
    input.push_back(selector);
    input.push_back(dlc);
    input.push_back(pci);
    for (int i = 0; i < 7; ++i) input.push_back(static_cast<uint8_t>(byte(rng)));
  }
  return input;
}

TEST(RandomFrameSequences, NeverOverrunAndAlwaysEnd) {
  // The fixed seed makes a failing run repeatable by its number.
  std::mt19937 rng(20240611);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  for (int run = 0; run < 300; ++run) {
    std::vector<uint8_t> input = random_input(rng);
    sequence_outcome o = run_frame_sequence(input.data(), input.size());
    ASSERT_TRUE(o.result == exchange_result::answer || o.result == exchange_result::no_answer ||
                o.result == exchange_result::refusal)
        << "run " << run;
    ASSERT_LE(o.reply_len, REPLY_BUFFER_SIZE) << "run " << run;
    if (o.result == exchange_result::refusal) {
      // A refusal is a single frame, hence at most 8 bytes.
      ASSERT_LE(o.reply_len, 8u) << "run " << run;
    }
  }
  testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
}

}  // namespace
