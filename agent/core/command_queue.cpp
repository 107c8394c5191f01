#include "agent/core/command_queue.h"

#include <cstring>

#include "common/protocol.h"

bool command_queue::is_standing_request(int cmd) {
  return cmd == protocol::CMD_LIVE || cmd == protocol::CMD_IDLE ||
         cmd == protocol::CMD_INFO_IDLE || cmd == protocol::CMD_LOGIN_IDLE;
}

push_result command_queue::push(queued_command command, queued_command* replaced) {
  push_result result = push_result::queued;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (size_ > 0 && is_standing_request(command.cmd)) {
      queued_command& newest = ring_[(head_ + size_ - 1) % CAPACITY];
      if (is_standing_request(newest.cmd)) {
        if (replaced != nullptr) *replaced = newest;
        owe_locked(protocol::ST_SUPERSEDED, newest.cmd);
        newest = command;
        result = push_result::superseded;
      }
    }
    if (result == push_result::queued) {
      if (size_ == CAPACITY) {
        owe_locked(protocol::ST_QUEUEFULL, command.cmd);
        result = push_result::full;
      } else {
        ring_[(head_ + size_) % CAPACITY] = command;
        ++size_;
      }
    }
  }
  changed_.notify_all();
  return result;
}

bool command_queue::pop(queued_command* out) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (size_ == 0) return false;
  *out = ring_[head_];
  head_ = (head_ + 1) % CAPACITY;
  --size_;
  return true;
}

bool command_queue::has_command() {
  std::lock_guard<std::mutex> lock(mutex_);
  return size_ > 0;
}

// Notices of one kind add up, so that a flood of refusals costs the panel
// one status per kind, not one per command.
void command_queue::owe_locked(const char* word, int cmd) {
  for (size_t i = 0; i < notice_count_; ++i) {
    if (notices_[i].cmd == cmd && strcmp(notices_[i].word, word) == 0) {
      ++notices_[i].count;
      return;
    }
  }
  if (notice_count_ < NOTICE_KINDS) {
    notices_[notice_count_++] = {word, cmd, 1};
    return;
  }
  // Every kind is taken: told without its number (CMD 0, a general status),
  // so that none goes untold.
  ++overflow_[strcmp(word, protocol::ST_QUEUEFULL) == 0 ? 0 : 1];
}

bool command_queue::take_notice(command_notice* out) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (notice_count_ > 0) {
    *out = {notices_[0].word, notices_[0].cmd, notices_[0].count};
    for (size_t i = 1; i < notice_count_; ++i) notices_[i - 1] = notices_[i];
    --notice_count_;
    return true;
  }
  for (int i = 0; i < 2; ++i) {
    if (overflow_[i] == 0) continue;
    *out = {i == 0 ? protocol::ST_QUEUEFULL : protocol::ST_SUPERSEDED, protocol::CMD_STATUS,
            overflow_[i]};
    overflow_[i] = 0;
    return true;
  }
  return false;
}

bool command_queue::wait_until(std::chrono::steady_clock::time_point deadline,
                               bool wake_on_command) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_until(lock, deadline, [&] {
    return (wake_on_command && size_ > 0) || notice_owed_locked();
  });
  return size_ > 0;
}

void command_queue::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  head_ = 0;
  size_ = 0;
  notice_count_ = 0;
  overflow_[0] = overflow_[1] = 0;
}
