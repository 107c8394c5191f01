// The bounded queue of family-1 commands between the MQTT callback thread
// (which pushes) and the OBD communication thread (which takes them in order
// and waits on the queue between its steps), with the notices the panel is
// owed for commands that were not taken.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

struct queued_command {
  int typ;
  int cmd;
};

// A status word owed to the panel for commands that will not run.
struct command_notice {
  const char* word;     // protocol::ST_QUEUEFULL or protocol::ST_SUPERSEDED
  int cmd;              // the command concerned
  unsigned long count;  // how many of them since the last such notice
};

enum class push_result {
  queued,      // appended
  superseded,  // replaced the newest queued request, which is owed "SUPERSEDED"
  full,        // refused: the queue holds CAPACITY commands; owed "QUEUEFULL"
};

class command_queue {
 public:
  // Far more than the panel's longest burst (an idle command and two
  // requests), small enough that a refusal comes while the user still waits.
  static constexpr size_t CAPACITY = 8;
  // Distinct (word, command) notices kept at once; beyond them a notice is
  // owed with CMD 0 (a general status) instead of the command's number.
  static constexpr size_t NOTICE_KINDS = 16;

  // Live data (2) and the idle commands (3, 7, 11) set what the thread does
  // until the next command: a newer one of them makes an older one that is
  // still the newest queued command pointless, and replaces it. Every other
  // command runs once and is never replaced.
  static bool is_standing_request(int cmd);

  // `replaced` (may be null) receives the superseded command.
  push_result push(queued_command command, queued_command* replaced = nullptr);
  // The oldest queued command; false when there is none.
  bool pop(queued_command* out);
  bool has_command();
  // The oldest owed notice, with every command of its kind owed so far;
  // false when none is owed.
  bool take_notice(command_notice* out);
  // Waits until a notice is owed, a command is queued (when
  // `wake_on_command`) or the deadline passes; true when a command is queued.
  bool wait_until(std::chrono::steady_clock::time_point deadline, bool wake_on_command = true);
  // Forgets every command and notice.
  void clear();

 private:
  struct notice_tally {
    const char* word;
    int cmd;
    unsigned long count;
  };
  void owe_locked(const char* word, int cmd);
  bool notice_owed_locked() const {
    return notice_count_ > 0 || overflow_[0] > 0 || overflow_[1] > 0;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  queued_command ring_[CAPACITY]{};
  size_t head_ = 0;
  size_t size_ = 0;
  notice_tally notices_[NOTICE_KINDS]{};
  size_t notice_count_ = 0;
  unsigned long overflow_[2]{};  // "QUEUEFULL", "SUPERSEDED" beyond NOTICE_KINDS
};
