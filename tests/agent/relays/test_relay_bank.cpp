#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <string>
#include <thread>

#include "agent/ground/thread_state.h"
#include "agent/relays/relay_bank.h"
#include "agent/relays/relay_intake.h"
#include "agent/relays/relay_lines.h"
#include "sim_chip_dir.h"

namespace {

std::string relay_packet(const std::string& members) {
  return R"({"TYP":2,"CMD":1,"DATA":{"method":"status","params":{"msgid":"do_val","DO":{)" +
         members + "}}}}";
}

std::string intake(const char* text) {
  testing::internal::CaptureStdout();
  get_gpio_cntrl_pkt(text);
  return testing::internal::GetCapturedStdout();
}

class RelayBank : public testing::Test {
 protected:
  void SetUp() override { change_gpio_state(gpio_state::init); }
  void TearDown() override {
    char drained[GPIO_PKT_SIZE];
    take_gpio_cntrl_pkt(drained, sizeof drained);
    gpio_release_lines();
  }

  // One pass of the relay thread, its printing kept; returns whether the
  // pass asked for the 500 ms wait.
  int pass() {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int wait = gpio_state_pass();
    out_ += testing::internal::GetCapturedStdout();
    err_ += testing::internal::GetCapturedStderr();
    return wait;
  }

  SimChipDir chips_;
  std::string out_;
  std::string err_;
};

TEST_F(RelayBank, IntakeKeepsThePacketAndWakesTheThread) {
  change_gpio_state(gpio_state::idle);
  std::string text = relay_packet(R"("DO2":1)");
  EXPECT_EQ(intake(text.c_str()), "DO_INFO : PACKET : " + text + "\n");
  EXPECT_EQ(g_gpio_state.load(), gpio_state::packet);
  char taken[GPIO_PKT_SIZE];
  ASSERT_EQ(take_gpio_cntrl_pkt(taken, sizeof taken), 1);
  EXPECT_EQ(taken, text);
  EXPECT_EQ(take_gpio_cntrl_pkt(taken, sizeof taken), 0);
}

TEST_F(RelayBank, IntakeRefusesANullText) {
  change_gpio_state(gpio_state::idle);
  EXPECT_EQ(intake(nullptr), "DO_ERROR: Null packet received\n");
  EXPECT_EQ(g_gpio_state.load(), gpio_state::idle);
  EXPECT_FALSE(gpio_cntrl_pkt_waiting());
}

// The link delivers up to 1023 characters: such a text arrives whole, a
// longer one (which the link never sends) is dropped rather than cut.
TEST_F(RelayBank, IntakeHoldsTheLongestTextOfTheLink) {
  change_gpio_state(gpio_state::idle);
  std::string head = relay_packet(R"("DO5":1)");
  std::string longest = head.substr(0, head.size() - 1) + std::string(1023 - head.size(), ' ') + "}";
  ASSERT_EQ(longest.size(), 1023u);
  intake(longest.c_str());
  char taken[GPIO_PKT_SIZE];
  ASSERT_EQ(take_gpio_cntrl_pkt(taken, sizeof taken), 1);
  EXPECT_EQ(taken, longest);

  change_gpio_state(gpio_state::idle);
  std::string too_long = longest + " ";
  EXPECT_EQ(intake(too_long.c_str()), "DO_ERROR: Packet longer than 1023 characters dropped\n");
  EXPECT_EQ(g_gpio_state.load(), gpio_state::idle);
  EXPECT_FALSE(gpio_cntrl_pkt_waiting());
}

TEST_F(RelayBank, SetUpThenIdle) {
  chips_.add({4, 3, 0});
  EXPECT_EQ(pass(), 0);
  EXPECT_EQ(g_gpio_state.load(), gpio_state::idle);
  EXPECT_EQ(out_, "DO_INFO: GPIO initialized, all 12 relays set HIGH.\n");
  expect_relay_files(chips_, {});
  EXPECT_EQ(pass(), 1);
  EXPECT_EQ(g_gpio_state.load(), gpio_state::idle);
}

TEST_F(RelayBank, FailedSetUpWaitsAndStays) {
  chips_.add({4, 3});
  EXPECT_EQ(pass(), 1);
  EXPECT_EQ(g_gpio_state.load(), gpio_state::init);
  EXPECT_EQ(err_, "DO_ERROR: Failed to open gpiochip0: No such file or directory\n");
  chips_.add(0);
  EXPECT_EQ(pass(), 0);
  EXPECT_EQ(g_gpio_state.load(), gpio_state::idle);
}

TEST_F(RelayBank, PacketIsParsedThenApplied) {
  chips_.add({4, 3, 0});
  pass();
  intake(relay_packet(R"("DO2":1)").c_str());
  EXPECT_EQ(pass(), 0);
  EXPECT_EQ(g_gpio_state.load(), gpio_state::apply);
  expect_relay_files(chips_, {});
  EXPECT_EQ(pass(), 0);
  EXPECT_EQ(g_gpio_state.load(), gpio_state::idle);
  expect_relay_files(chips_, {2});
}

TEST_F(RelayBank, RelayStatesSurviveBetweenPackets) {
  chips_.add({4, 3, 0});
  pass();
  intake(relay_packet(R"("DO9":1,"DO10":1,"DO11":1)").c_str());
  pass();
  pass();
  intake(relay_packet(R"("DO0":1,"DO1":1,"DO2":1,"DO3":1,"DO4":1,"DO5":1,"DO6":1,"DO7":1)").c_str());
  pass();
  pass();
  expect_relay_files(chips_, {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11});
}

// Packets arriving within one wait: the newest is applied, as a whole; the
// older one is neither applied nor merged into it.
TEST_F(RelayBank, OfPacketsWithinOneWaitTheNewestIsApplied) {
  chips_.add({4, 3, 0});
  pass();
  intake(relay_packet(R"("DO1":1,"DO2":1)").c_str());
  intake(relay_packet(R"("DO5":1)").c_str());
  pass();
  pass();
  expect_relay_files(chips_, {5});
  EXPECT_EQ(g_gpio_state.load(), gpio_state::idle);
}

TEST_F(RelayBank, BrokenPacketLeavesTheRelays) {
  chips_.add({4, 3, 0});
  pass();
  intake(relay_packet(R"("DO2":1)").c_str());
  pass();
  pass();
  out_.clear();
  intake(R"({"TYP":2,"CMD":1})");
  EXPECT_EQ(pass(), 0);
  EXPECT_EQ(g_gpio_state.load(), gpio_state::idle);
  EXPECT_EQ(out_, "DO_ERROR: Missing DATA object\nDO_ERROR: Failed to parse packet\n");
  expect_relay_files(chips_, {2});
}

// The packet waits through the failed set-ups and is applied after the
// first one that succeeds; no line is written before.
TEST_F(RelayBank, PacketBeforeSetUpIsAppliedOnceTheChipsAppear) {
  chips_.add({4, 3});
  EXPECT_EQ(pass(), 1);
  intake(relay_packet(R"("DO2":1,"DO11":1)").c_str());
  ASSERT_EQ(g_gpio_state.load(), gpio_state::packet);
  EXPECT_EQ(pass(), 0);
  EXPECT_EQ(g_gpio_state.load(), gpio_state::init);
  EXPECT_EQ(pass(), 1);
  EXPECT_EQ(g_gpio_state.load(), gpio_state::init);
  EXPECT_EQ(chips_.contents(4), "");
  EXPECT_EQ(chips_.contents(3), "");

  chips_.add(0);
  EXPECT_EQ(pass(), 0);
  EXPECT_EQ(g_gpio_state.load(), gpio_state::packet);
  expect_relay_files(chips_, {});
  pass();
  pass();
  EXPECT_EQ(g_gpio_state.load(), gpio_state::idle);
  expect_relay_files(chips_, {2, 11});
}

// The relay thread's own store can land after the intake's: the packet must
// still be taken.
TEST_F(RelayBank, PacketArrivingDuringAPassIsNotLost) {
  chips_.add({4, 3, 0});
  pass();
  intake(relay_packet(R"("DO2":1)").c_str());
  pass();
  intake(relay_packet(R"("DO4":1)").c_str());
  change_gpio_state(gpio_state::apply);
  pass();
  EXPECT_EQ(g_gpio_state.load(), gpio_state::packet);
  pass();
  pass();
  EXPECT_EQ(g_gpio_state.load(), gpio_state::idle);
  expect_relay_files(chips_, {2, 4});
}

TEST_F(RelayBank, WakeWithNothingWaitingGoesIdle) {
  chips_.add({4, 3, 0});
  pass();
  change_gpio_state(gpio_state::packet);
  EXPECT_EQ(pass(), 0);
  EXPECT_EQ(g_gpio_state.load(), gpio_state::idle);
  expect_relay_files(chips_, {});
}

TEST_F(RelayBank, UnknownStateWaits) {
  const gpio_state unknown = static_cast<gpio_state>(3);  // no state of the relay thread
  change_gpio_state(unknown);
  EXPECT_EQ(pass(), 1);
  EXPECT_EQ(g_gpio_state.load(), unknown);
}

// The relay thread's pause ends when a packet arrives, long before its
// bound (here far beyond the test's own wait, so only the wake can end it).
TEST(RelayWake, PacketEndsThePause) {
  constexpr unsigned kLongBoundUs = 60u * 1000u * 1000u;
  wait_for_gpio_cntrl_pkt(0);  // a wake left by an earlier test
  std::promise<void> woke;
  std::future<void> woken = woke.get_future();
  std::thread relay_thread([&] {
    wait_for_gpio_cntrl_pkt(kLongBoundUs);
    woke.set_value();
  });
  EXPECT_EQ(woken.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  intake(relay_packet(R"("DO1":1)").c_str());
  EXPECT_EQ(woken.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  relay_thread.join();
  char drained[GPIO_PKT_SIZE];
  take_gpio_cntrl_pkt(drained, sizeof drained);
}

// A packet that came in during the pass before the pause ends it at once;
// it does so once only, so the next pause waits again.
TEST(RelayWake, PacketBeforeThePauseEndsItOnce) {
  constexpr unsigned kLongBoundUs = 60u * 1000u * 1000u;
  wait_for_gpio_cntrl_pkt(0);
  intake(relay_packet(R"("DO1":1)").c_str());
  auto pause = [] { wait_for_gpio_cntrl_pkt(kLongBoundUs); };
  std::future<void> first = std::async(std::launch::async, pause);
  EXPECT_EQ(first.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  std::future<void> second = std::async(std::launch::async, pause);
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  intake(relay_packet(R"("DO2":1)").c_str());
  EXPECT_EQ(second.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  char drained[GPIO_PKT_SIZE];
  take_gpio_cntrl_pkt(drained, sizeof drained);
}

// Texts of different lengths stored while the relay thread takes them: a
// taken text is always one of them whole, never a mix.
TEST(RelayIntake, TakenTextIsNeverTorn) {
  const std::string texts[] = {std::string(900, 'a'), std::string(10, 'b'), std::string(500, 'c')};
  const std::set<std::string> whole(std::begin(texts), std::end(texts));
  constexpr int kStores = 3000;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    testing::internal::CaptureStdout();
    for (int i = 0; i < kStores; i++) get_gpio_cntrl_pkt(texts[i % 3].c_str());
    testing::internal::GetCapturedStdout();
    done = true;
  });
  char taken[GPIO_PKT_SIZE];
  int seen = 0;
  while (!done.load() || gpio_cntrl_pkt_waiting()) {
    if (take_gpio_cntrl_pkt(taken, sizeof taken)) {
      EXPECT_EQ(whole.count(taken), 1u);
      seen++;
    }
  }
  writer.join();
  EXPECT_GT(seen, 0);
}

}  // namespace
