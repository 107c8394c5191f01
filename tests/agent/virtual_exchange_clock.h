// A clock for the exchange that moves only when nothing else can happen.
// While it is installed, the exchange's deadlines count in its time, and a
// wait for a frame or a pause between requests makes it jump once every ECU
// stand-in of the test is quiet: waiting for the agent (nothing unread on
// its descriptors), sleeping until a later time of this clock, or done. It
// jumps to the next stand-in's wake-up or to the end of the wait, whichever
// comes first, so a 1 s wait or five 300 ms pauses take no real time, and
// events keep the order they have on a real clock.
#pragma once

#include <poll.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "agent/bus/isotp_exchange.h"

class virtual_exchange_clock {
 public:
  virtual_exchange_clock() : saved_(g_exchange_clock) {
    current() = this;
    g_exchange_clock = {now_us, wait_readable, pause_us};
  }
  ~virtual_exchange_clock() {
    g_exchange_clock = saved_;
    current() = nullptr;
  }
  virtual_exchange_clock(const virtual_exchange_clock&) = delete;
  virtual_exchange_clock& operator=(const virtual_exchange_clock&) = delete;

  // The clock in use, or nullptr: stand-ins then keep real time.
  static virtual_exchange_clock*& current() {
    static virtual_exchange_clock* clock = nullptr;
    return clock;
  }

  // Wakes every sleeping stand-in, and lets none sleep from now on, so that
  // one that would still answer late can end when its test is over.
  void wake_all() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    for (member& m : members_)
      if (m.now == state::sleeping) m.now = state::busy;
    woken_.notify_all();
  }

  // A stand-in's place in the clock's view; it starts busy.
  class stand_in {
   public:
    stand_in(virtual_exchange_clock& clock, std::vector<int> input_fds)
        : clock_(clock), id_(clock.add(std::move(input_fds))) {}
    ~stand_in() { clock_.set(id_, state::done); }
    stand_in(const stand_in&) = delete;
    stand_in& operator=(const stand_in&) = delete;

    // Waiting for the agent: quiet while its descriptors hold nothing unread.
    void waiting() { clock_.set(id_, state::waiting); }
    void busy() { clock_.set(id_, state::busy); }
    void sleep_for(std::chrono::microseconds pause) {
      if (pause.count() > 0) clock_.sleep(id_, pause.count());
    }

   private:
    virtual_exchange_clock& clock_;
    int id_;
  };

 private:
  enum class state { busy, waiting, sleeping, done };
  struct member {
    state now;
    long long wake_at_us;
    std::vector<int> input_fds;
  };

  static constexpr auto RECHECK = std::chrono::microseconds(200);  // while a stand-in works

  static long long now_us() {
    virtual_exchange_clock& c = *current();
    std::lock_guard<std::mutex> lock(c.mutex_);
    return c.now_us_;
  }

  static bool readable(int fd) {
    struct pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
  }

  // Waits for real until every stand-in is quiet; then, with nothing to
  // read, moves the time on to the next wake-up within the wait or to its end.
  static int wait_readable(int socket_fd, long long wait_us) {
    virtual_exchange_clock& c = *current();
    long long end;
    {
      std::lock_guard<std::mutex> lock(c.mutex_);
      end = c.now_us_ + wait_us;
    }
    for (;;) {
      if (socket_fd >= 0 && readable(socket_fd)) return 1;
      std::unique_lock<std::mutex> lock(c.mutex_);
      if (!c.quiet()) {
        lock.unlock();
        std::this_thread::sleep_for(RECHECK);
        continue;
      }
      // Quiet: only this clock can make a stand-in act again.
      if (socket_fd >= 0 && readable(socket_fd)) return 1;
      if (!c.wake_next_before(end)) {
        c.now_us_ = end;
        return 0;
      }
    }
  }

  static void pause_us(long long us) { wait_readable(-1, us); }

  int add(std::vector<int> input_fds) {
    std::lock_guard<std::mutex> lock(mutex_);
    members_.push_back({state::busy, 0, std::move(input_fds)});
    return static_cast<int>(members_.size()) - 1;
  }

  void set(int id, state s) {
    std::lock_guard<std::mutex> lock(mutex_);
    members_[id].now = s;
  }

  void sleep(int id, long long us) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (released_) return;
    member& m = members_[id];
    m.wake_at_us = now_us_ + us;
    m.now = state::sleeping;
    woken_.wait(lock, [&] { return members_[id].now != state::sleeping; });
  }

  bool quiet() const {
    for (const member& m : members_) {
      if (m.now == state::busy) return false;
      if (m.now == state::waiting)
        for (int fd : m.input_fds)
          if (readable(fd)) return false;
    }
    return true;
  }

  // Moves the time to the earliest wake-up not after `end` and wakes that
  // stand-in (busy from now on); false when none sleeps until then.
  bool wake_next_before(long long end) {
    member* next = nullptr;
    for (member& m : members_)
      if (m.now == state::sleeping && m.wake_at_us <= end && (next == nullptr || m.wake_at_us < next->wake_at_us))
        next = &m;
    if (next == nullptr) return false;
    now_us_ = std::max(now_us_, next->wake_at_us);
    next->now = state::busy;
    woken_.notify_all();
    return true;
  }

  exchange_clock saved_;
  std::mutex mutex_;
  std::condition_variable woken_;
  long long now_us_ = 0;
  bool released_ = false;
  std::vector<member> members_;
};
