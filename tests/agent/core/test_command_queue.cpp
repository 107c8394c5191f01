#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "agent/core/command_queue.h"
#include "common/protocol.h"

namespace {

using namespace std::chrono_literals;

std::vector<int> drain(command_queue& queue) {
  std::vector<int> cmds;
  queued_command c{};
  while (queue.pop(&c)) cmds.push_back(c.cmd);
  return cmds;
}

std::vector<std::string> notices(command_queue& queue) {
  std::vector<std::string> out;
  command_notice n{};
  while (queue.take_notice(&n))
    out.push_back(std::string(n.word) + " " + std::to_string(n.cmd) +
                  (n.count == 1 ? "" : " x" + std::to_string(n.count)));
  return out;
}

struct queue_case {
  const char* name;
  std::vector<int> pushed;
  std::vector<int> taken;             // in order
  std::vector<std::string> notices;   // in order
};

void PrintTo(const queue_case& c, std::ostream* os) { *os << c.name; }

class Queue : public testing::TestWithParam<queue_case> {};

TEST_P(Queue, TakesInOrderAndOwesEveryCommandNotTaken) {
  command_queue queue;
  for (int cmd : GetParam().pushed) queue.push({1, cmd});
  EXPECT_EQ(drain(queue), GetParam().taken);
  EXPECT_EQ(notices(queue), GetParam().notices);
}

const std::string FULL = protocol::ST_QUEUEFULL;
const std::string SUPERSEDED = protocol::ST_SUPERSEDED;

INSTANTIATE_TEST_SUITE_P(
    Cases, Queue,
    testing::Values(
        queue_case{"OneShotRequestsKeepTheirOrder", {5, 6, 1, 4, 1}, {5, 6, 1, 4, 1}, {}},
        // Idle, then a request, as the pages send them: nothing replaced.
        queue_case{"IdleBeforeEachRequest", {3, 1, 3, 5, 7, 6}, {3, 1, 3, 5, 7, 6}, {}},
        queue_case{"NewerStandingRequestReplacesTheNewest", {1, 2, 3}, {1, 3}, {SUPERSEDED + " 2"}},
        queue_case{"IdleAfterIdle", {3, 11}, {11}, {SUPERSEDED + " 3"}},
        queue_case{"LiveAfterLive", {5, 2, 2}, {5, 2}, {SUPERSEDED + " 2"}},
        queue_case{"ChainOfStandingRequests", {3, 2, 7, 11}, {11},
                   {SUPERSEDED + " 3", SUPERSEDED + " 2", SUPERSEDED + " 7"}},
        // Only the newest queued command is replaced: one behind a request stays.
        queue_case{"StandingRequestBehindARequestStays", {2, 1, 3}, {2, 1, 3}, {}},
        // The reload and commands without an action are never replaced.
        queue_case{"ReloadIsNotReplaced", {10, 3}, {10, 3}, {}},
        queue_case{"UnknownIsNotReplaced", {13, 3, 0, 2}, {13, 3, 0, 2}, {}},
        queue_case{"FullQueueRefuses",
                   {1, 1, 1, 1, 1, 1, 1, 1, 4, 1},
                   {1, 1, 1, 1, 1, 1, 1, 1},
                   {FULL + " 4", FULL + " 1"}},
        // A full queue still lets a standing request replace the newest one.
        queue_case{"FullQueueStillReplaces",
                   {1, 1, 1, 1, 1, 1, 1, 2, 3, 5},
                   {1, 1, 1, 1, 1, 1, 1, 3},
                   {SUPERSEDED + " 2", FULL + " 5"}},
        // Refusals of one command add up to one notice that counts them.
        queue_case{"RefusalsOfOneCommandAreCounted",
                   {1, 1, 1, 1, 1, 1, 1, 1, 1, 4, 1, 1},
                   {1, 1, 1, 1, 1, 1, 1, 1},
                   {FULL + " 1 x3", FULL + " 4"}},
        queue_case{"ReplacementsOfOneCommandAreCounted", {3, 2, 3, 2, 3}, {3},
                   {SUPERSEDED + " 3 x2", SUPERSEDED + " 2 x2"}}),
    [](const testing::TestParamInfo<queue_case>& info) { return std::string(info.param.name); });

TEST(QueueBound, RoomFreedByATakeIsUsedAgainInOrder) {
  command_queue queue;
  for (int i = 0; i < int(command_queue::CAPACITY); ++i)
    EXPECT_EQ(queue.push({1, 100 + i}), push_result::queued);
  EXPECT_EQ(queue.push({1, 200}), push_result::full);
  queued_command c{};
  ASSERT_TRUE(queue.pop(&c));
  EXPECT_EQ(c.cmd, 100);
  EXPECT_EQ(queue.push({1, 201}), push_result::queued);
  std::vector<int> expected;
  for (int i = 1; i < int(command_queue::CAPACITY); ++i) expected.push_back(100 + i);
  expected.push_back(201);
  EXPECT_EQ(drain(queue), expected);
  EXPECT_EQ(notices(queue), (std::vector<std::string>{FULL + " 200"}));
}

TEST(QueueSupersede, ReportsTheReplacedCommandWithItsTyp) {
  command_queue queue;
  queue.push({1, 2});
  queued_command replaced{};
  EXPECT_EQ(queue.push({1, 3}, &replaced), push_result::superseded);
  EXPECT_EQ(replaced.typ, 1);
  EXPECT_EQ(replaced.cmd, 2);
}

// More distinct refused numbers than the notice kinds kept: the extra ones
// are owed without their number, none is lost.
TEST(QueueNotices, BeyondTheKeptKindsTheyAreOwedAsGeneralStatus) {
  command_queue queue;
  for (int i = 0; i < int(command_queue::CAPACITY); ++i) queue.push({1, 1});
  const int refused = int(command_queue::NOTICE_KINDS) + 3;
  for (int i = 0; i < refused; ++i) queue.push({1, 1000 + i});
  std::vector<std::string> expected;
  for (int i = 0; i < int(command_queue::NOTICE_KINDS); ++i)
    expected.push_back(FULL + " " + std::to_string(1000 + i));
  expected.push_back(FULL + " 0 x3");
  EXPECT_EQ(notices(queue), expected);
  EXPECT_EQ(notices(queue), std::vector<std::string>{}) << "each told once";
}

// The taker waits on the queue and wakes for a command or an owed notice,
// not at its deadline.
TEST(QueueWait, WakesForACommandPushedFromAnotherThread) {
  command_queue queue;
  std::thread pusher([&] { queue.push({1, 5}); });
  EXPECT_TRUE(queue.wait_until(std::chrono::steady_clock::now() + 60s));
  pusher.join();
  EXPECT_EQ(drain(queue), (std::vector<int>{5}));
}

TEST(QueueWait, WakesForANoticeWithoutWakingForCommands) {
  command_queue queue;
  for (int i = 0; i < int(command_queue::CAPACITY); ++i) queue.push({1, 1});
  // Commands are queued, yet a wait through them runs on until a notice.
  std::thread pusher([&] { queue.push({1, 4}); });
  EXPECT_TRUE(queue.wait_until(std::chrono::steady_clock::now() + 60s, /*wake_on_command=*/false));
  pusher.join();
  EXPECT_EQ(notices(queue), (std::vector<std::string>{FULL + " 4"}));
}

TEST(QueueWait, DeadlineEndsAWaitOnAnEmptyQueue) {
  command_queue queue;
  EXPECT_FALSE(queue.wait_until(std::chrono::steady_clock::now() + 1ms));
}

// Pushes from the callback thread racing takes from the OBD thread: every
// command is taken once, in the order pushed, or owed a refusal.
TEST(QueueThreads, EveryCommandIsTakenInOrderOrRefused) {
  command_queue queue;
  constexpr int COUNT = 20000;
  std::thread pusher([&] {
    for (int i = 1; i <= COUNT; ++i) queue.push({1, 100 + i});
  });
  std::vector<int> taken;
  int refused = 0;
  for (;;) {
    queued_command c{};
    while (queue.pop(&c)) taken.push_back(c.cmd);
    command_notice n{};
    while (queue.take_notice(&n)) refused += int(n.count);
    if (int(taken.size()) + refused == COUNT) break;
    queue.wait_until(std::chrono::steady_clock::now() + 10ms);
  }
  pusher.join();
  for (size_t i = 1; i < taken.size(); ++i) ASSERT_LT(taken[i - 1], taken[i]);
  EXPECT_EQ(int(taken.size()) + refused, COUNT);
}

}  // namespace
