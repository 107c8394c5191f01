// The request/response exchange: what waits on the socket is dropped, one
// single-frame request goes out, and each answering ECU's single frame or
// multi-frame message is collected on its own, with its own flow control.
// Only answers to this request count; everything else is logged and dropped.
// The exchange ends at its deadline whatever arrives: only a "response
// pending" answer (a bounded number of times) or a multi-frame message in
// progress moves that deadline.
#include "agent/bus/isotp_exchange.h"

#include <linux/can.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "agent/bus/answer_match.h"
#include "agent/bus/can_error_log.h"
#include "agent/bus/can_interface.h"
#include "agent/ground/agent_log.h"
#include "agent/ground/config.h"

namespace {

constexpr uint32_t RESPONSE_11BIT_BASE = 0x7E8;         // first of the eight ECU response addresses
constexpr uint32_t RESPONSE_11BIT_MASK = 0x7F8;         // keeps 0x7E8 to 0x7EF together
constexpr uint32_t PHYSICAL_ADDRESS_OFFSET = 8;         // response address minus its request address
constexpr uint32_t RESPONSE_29BIT_BASE = 0x18DAF100;    // ECU xx answering tester 0xF1
constexpr uint32_t RESPONSE_29BIT_MASK = 0x1FFFFF00;    // keeps 0x18DAF100 to 0x18DAF1FF together
constexpr uint32_t FLOW_CONTROL_29BIT_BASE = 0x18DA00F1;  // tester 0xF1 to ECU xx (bits 8 to 15)
constexpr long long P2_WITH_MARGIN_US = 1000000;        // P2 (50 ms) with room for slow ECUs
constexpr long long SHORT_WAIT_US = 100000;             // live and probe requests
constexpr long long DETECTION_WAIT_US = 300000;         // an ECU behind a gateway: up to 250 ms
constexpr long long P2_CAN_US = 50000;                  // ISO 15765-4 P2CAN: an ECU's answer time
constexpr long long P2_STAR_US = 5000000;               // after each "response pending"
constexpr int MAX_PENDING_IN_A_ROW = 10;                // "response pending" answers accepted
constexpr long long N_CR_US = 1000000;                  // ISO 15765-2: next consecutive frame
constexpr long long RECEPTION_BUDGET_US = 2000000;      // longest message at 500 kbit/s: 0.15 s
constexpr int MAX_STALE_FRAMES = 4096;                  // dropped before a request, at most
constexpr size_t REASSEMBLY_SIZE = REPLY_BUFFER_SIZE;   // 12-bit length field plus its length byte
constexpr uint8_t PCI_FIRST_FRAME = 1;
constexpr uint8_t PCI_CONSECUTIVE_FRAME = 2;
constexpr uint8_t FLOW_CONTINUE_TO_SEND = 0x30;

long long monotonic_us() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

int poll_readable(int socket_fd, long long wait_us) {
  struct pollfd readable = {socket_fd, POLLIN, 0};
  int wait_ms = static_cast<int>((wait_us + 999) / 1000);
  int ready = poll(&readable, 1, wait_ms);
  if (ready < 0 && errno == EINTR) return 0;
  if (ready < 0) return -1;
  return ready > 0 ? 1 : 0;
}

void sleep_us(long long us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }

enum class phase { awaiting, pending, receiving, done };

// One answering ECU within one exchange.
struct sender {
  uint32_t id;
  canid_t wire_id;
  phase state;
  long long deadline_us;  // while pending or receiving
  size_t total;
  int expected_sequence;
  ecu_answer* answer;  // reassembly happens in the answer's reply
};

struct session {
  int mode;
  int socket_fd;
  request_key key;
  uint32_t only_id;       // ANY_ECU or the one ECU asked
  bool first_ends;        // the first finished answer ends the exchange
  const uint32_t* expected;
  int expected_count;
  ecu_answer* answers;
  int max_answers;
  int finished;           // answers completed
  sender senders[MAX_ANSWERING_ECUS];
  int sender_count;
  long long start_us;
  long long first_wait_us;
  long long first_deadline_us;
  long long hard_deadline_us;
};

// ECUs a request waits for that did not answer it; a late answer from one
// of them, found before the next request of the mode, says it needs longer.
struct missed_answers {
  request_key key;
  long long waited_us;
  bool any;  // no ECU answered a request to whichever answers first
  uint32_t ids[MAX_ANSWERING_ECUS];
  int count;
};

missed_answers s_missed[2];  // per addressing mode

missed_answers& missed_of(int mode) { return s_missed[mode == ADDR_MODE_11BIT ? 0 : 1]; }

long long kind_wait_us(int request_kind) {
  switch (request_kind) {
    case REQ_KIND_DTC_READ:
    case REQ_KIND_DTC_CLEAR:
    case REQ_KIND_VEHICLE_INFO:
      return P2_WITH_MARGIN_US;
    case REQ_KIND_MODE_DETECT:
      return DETECTION_WAIT_US;
    default:
      return SHORT_WAIT_US;
  }
}

// The longest answer time learned of the ECUs the request waits for.
long long learned_time_us(const session& s) {
  if (s.only_id != ANY_ECU) return answer_time_us(s.mode, s.only_id);
  if (s.expected_count <= 0) return answer_time_us(s.mode, ANY_ECU);
  long long longest = 0;
  for (int i = 0; i < s.expected_count; ++i)
    longest = std::max(longest, answer_time_us(s.mode, s.expected[i]));
  return longest;
}

// The wait of the request kind, or longer for an ECU known to answer late:
// its time with half as much again (at least P2CAN) for the spread of its
// answers, never above MAX_ANSWER_TIME_US unless the kind waits longer anyway.
long long first_wait_us(const session& s, int request_kind) {
  long long wait = kind_wait_us(request_kind);
  long long learned = learned_time_us(s);
  if (learned <= 0) return wait;
  long long slow = std::min(learned + std::max(learned / 2, P2_CAN_US), MAX_ANSWER_TIME_US);
  return std::max(wait, slow);
}

uint8_t fill_byte() { return static_cast<uint8_t>(g_can_padding & 0xFF); }

size_t data_length(const struct can_frame& frame) {
  return std::min<size_t>(frame.can_dlc, CAN_MAX_DLEN);
}

bool is_accepted(int mode, canid_t id) {
  if (id & CAN_ERR_FLAG) return false;
  bool extended = (id & CAN_EFF_FLAG) != 0;
  if (mode == ADDR_MODE_11BIT)
    return !extended && ((id & CAN_SFF_MASK) & RESPONSE_11BIT_MASK) == RESPONSE_11BIT_BASE;
  if (mode == ADDR_MODE_29BIT)
    return extended && (id & CAN_EFF_MASK & RESPONSE_29BIT_MASK) == RESPONSE_29BIT_BASE;
  return false;
}

uint32_t bare_id(canid_t id) { return id & ((id & CAN_EFF_FLAG) ? CAN_EFF_MASK : CAN_SFF_MASK); }

// Each ECU listens for its flow control on the physical request address
// paired with its response address (0x7E9 answers, 0x7E1 listens;
// 0x18DAF11A answers, 0x18DA1AF1 listens).
canid_t flow_control_id(int mode, canid_t sender_id) {
  if (mode == ADDR_MODE_11BIT) return (sender_id & CAN_SFF_MASK) - PHYSICAL_ADDRESS_OFFSET;
  return (FLOW_CONTROL_29BIT_BASE | (sender_id & 0xFF) << 8) | CAN_EFF_FLAG;
}

int write_frame(int socket_fd, const struct can_frame& frame) {
  ssize_t written = write(socket_fd, &frame, sizeof frame);
  if (written == static_cast<ssize_t>(sizeof frame)) return 1;
  if (written >= 0) errno = EIO;
  return 0;
}

// The frame dumps are debug lines: a live page would fill a board's journal.
void print_request(const uint8_t* request, size_t request_len) {
  if (!agent_log_debug_on()) return;
  char line[8 + 7 * CAN_MAX_DLEN + 2];  // "REQUEST " and "[ %2x ] " per byte
  size_t used = static_cast<size_t>(snprintf(line, sizeof line, "REQUEST "));
  for (size_t i = 0; i < request_len && i < CAN_MAX_DLEN; ++i)
    used += static_cast<size_t>(snprintf(line + used, sizeof line - used, "[ %2x ] ", request[i]));
  log_debug("%s\n", line);
}

void print_response(const struct can_frame& frame) {
  const uint8_t* d = frame.data;
  log_debug("response : \n[ %02x ] [ %02x ] [ %02x ] [ %02x ] [ %02x ] [ %02x ] [ %02x ] [ %02x ] \n\n", d[0],
            d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
}

void print_dropped(const struct can_frame& frame, const char* why) {
  log_debug("OBD2 WARN: frame from 0x%X dropped: %s\n", bare_id(frame.can_id), why);
}

void release_sender(const session& s, const struct can_frame& frame);

bool was_missed(const missed_answers& missed, uint32_t id) {
  if (missed.any) return true;
  for (int i = 0; i < missed.count; ++i)
    if (missed.ids[i] == id) return true;
  return false;
}

// A late answer to the previous request from an ECU that request waited for
// in vain: that ECU answers later than it was waited for, so its next
// requests wait longer (the time learned grows by half each time, up to
// its bound).
void learn_from_late_frame(int mode, const struct can_frame& frame) {
  missed_answers& missed = missed_of(mode);
  uint32_t id = bare_id(frame.can_id);
  if (missed.waited_us <= 0 || !was_missed(missed, id)) return;
  frame_verdict verdict = classify_frame(missed.key, frame);
  if (verdict == frame_verdict::foreign || verdict == frame_verdict::malformed) return;
  if (answer_time_us(mode, id) < missed.waited_us) {
    note_answer_time(mode, id, missed.waited_us);
    printf("OBD2 WARN: ECU 0x%X answers later than %lld ms, waiting longer for it\n", id,
           missed.waited_us / 1000);
  }
  missed.waited_us = 0;  // one lesson per late answer
}

// Answers that came too late for their own request must not be taken for
// this one's. An ECU whose late answer began with a first frame still gets
// its flow control, so that it finishes (into the void) instead of waiting
// for one while requests pile up.
void drop_waiting_frames(const session& s) {
  int dropped = 0;
  struct can_frame frame;
  for (int i = 0; i < MAX_STALE_FRAMES; ++i) {
    ssize_t got = recv(s.socket_fd, &frame, sizeof frame, MSG_DONTWAIT);
    if (got <= 0) break;
    if (got != static_cast<ssize_t>(sizeof frame) || (frame.can_id & CAN_ERR_FLAG)) continue;
    ++dropped;
    if (!is_accepted(s.mode, frame.can_id)) continue;
    learn_from_late_frame(s.mode, frame);
    release_sender(s, frame);
  }
  if (dropped > 0) log_debug("OBD2 WARN: %d frames from before the request dropped\n", dropped);
}

int send_request(int mode, const can_cfg_entry& entry, const uint8_t* request,
                 size_t request_len) {
  struct can_frame frame;
  memset(&frame, 0, sizeof frame);
  frame.can_id = entry.request_id;
  if (mode == ADDR_MODE_29BIT) frame.can_id |= CAN_EFF_FLAG;
  frame.can_dlc = static_cast<uint8_t>(request_len);
  memcpy(frame.data, request, request_len);
  if (write_frame(entry.socket_fd, frame)) return 1;
  perror("CAN write failed");
  return 0;
}

int send_flow_control(const session& s, canid_t sender_id) {
  struct can_frame frame;
  memset(&frame, 0, sizeof frame);
  frame.can_id = flow_control_id(s.mode, sender_id);
  frame.can_dlc = CAN_MAX_DLEN;
  memset(frame.data, fill_byte(), sizeof frame.data);
  frame.data[0] = FLOW_CONTINUE_TO_SEND;
  frame.data[1] = 0;  // block size: all consecutive frames without further flow control
  frame.data[2] = 0;  // separation time
  return write_frame(s.socket_fd, frame);
}

// ISO 15765-4: every ECU that starts a long answer gets its flow control, or
// it stays busy waiting for one while requests pile up; an answer not wanted
// here is then dropped frame by frame.
void release_sender(const session& s, const struct can_frame& frame) {
  if (frame.data[0] >> 4 != PCI_FIRST_FRAME) return;
  if (!send_flow_control(s, frame.can_id))
    printf("OBD2 WARN: flow control to ECU 0x%X could not be sent\n", bare_id(frame.can_id));
}

bool is_listed(const session& s, uint32_t id) {
  if (s.expected_count <= 0) return true;
  for (int i = 0; i < s.expected_count; ++i)
    if (s.expected[i] == id) return true;
  return false;
}

sender* find_sender(session& s, uint32_t id) {
  for (int i = 0; i < s.sender_count; ++i)
    if (s.senders[i].id == id) return &s.senders[i];
  return nullptr;
}

// A sender gets a place (and an answer slot) with its first relevant frame.
sender* add_sender(session& s, canid_t wire_id) {
  if (s.sender_count >= MAX_ANSWERING_ECUS || s.sender_count >= s.max_answers) return nullptr;
  sender& n = s.senders[s.sender_count];
  n.id = bare_id(wire_id);
  n.wire_id = wire_id;
  n.state = phase::awaiting;
  n.deadline_us = 0;
  n.total = 0;
  n.expected_sequence = 0;
  n.answer = &s.answers[s.sender_count];
  n.answer->response_id = n.id;
  n.answer->result = exchange_result::no_answer;
  n.answer->pending = 0;
  n.answer->reply_len = 0;
  ++s.sender_count;
  return &n;
}

void finish(session& s, sender& n, exchange_result result) {
  n.state = phase::done;
  n.answer->result = result;
  ++s.finished;
}

void take_whole_frame(sender& n, const struct can_frame& frame) {
  size_t length = data_length(frame);
  memcpy(n.answer->reply, frame.data, length);
  n.answer->reply_len = length;
}

void take_refusal(session& s, sender& n, const struct can_frame& frame) {
  take_whole_frame(n, frame);
  printf("OBD2 Negative Response: SID=0x%02X, NRC=0x%02X\n", frame.data[2], frame.data[3]);
  finish(s, n, exchange_result::refusal);
}

void take_pending(session& s, sender& n, long long now) {
  n.answer->pending += 1;
  printf("OBD2: ECU 0x%X response pending (NRC=0x78) [%d]\n", n.id, n.answer->pending);
  if (n.answer->pending > MAX_PENDING_IN_A_ROW) {
    printf("OBD2 WARN: ECU 0x%X still pending after %d answers, given up\n", n.id,
           MAX_PENDING_IN_A_ROW);
    finish(s, n, exchange_result::no_answer);
    return;
  }
  n.state = phase::pending;
  n.deadline_us = now + P2_STAR_US;
}

void start_reception(session& s, sender& n, const struct can_frame& frame, long long now) {
  size_t total = (static_cast<size_t>(frame.data[0] & 0x0F) << 8) + frame.data[1] + 1;
  log_debug(" >>>>>>> Total Len: %zu <<<<<<<<\n", total);
  size_t length = data_length(frame);
  // A first frame may claim less than it carries: never hold more than the total.
  size_t taken = std::min<size_t>(length < 2 ? 0 : length - 1, total);
  memcpy(n.answer->reply, frame.data + 1, taken);
  n.answer->reply_len = taken;
  n.total = total;
  n.expected_sequence = 1;
  if (taken >= total) {  // all of it in the first frame: nothing more will come
    finish(s, n, exchange_result::answer);
    return;
  }
  if (!send_flow_control(s, frame.can_id)) {
    printf("OBD2 WARN: flow control to ECU 0x%X could not be sent\n", n.id);
    finish(s, n, exchange_result::no_answer);
    return;
  }
  n.state = phase::receiving;
  n.deadline_us = now + N_CR_US;
}

void take_consecutive(session& s, sender& n, const struct can_frame& frame, long long now) {
  int sequence = frame.data[0] & 0x0F;
  if (sequence != n.expected_sequence % 16) {
    printf("OBD2 unexpected sequence: got 0x%02X, expected 0x%02X\n", sequence,
           n.expected_sequence % 16);
    finish(s, n, exchange_result::no_answer);
    return;
  }
  size_t length = data_length(frame);
  size_t count = n.answer->reply_len;
  size_t taken = std::min(length == 0 ? 0 : length - 1, n.total - count);
  memcpy(n.answer->reply + count, frame.data + 1, taken);
  count += taken;
  n.answer->reply_len = count;
  n.expected_sequence += 1;
  log_debug("---------: response len : %zu copy len : %zu | expected seq : %d | Total len : %zu\n",
            count, taken, n.expected_sequence, n.total);
  if (count < n.total) {
    n.deadline_us = now + N_CR_US;
    return;
  }
  finish(s, n, exchange_result::answer);
}

void handle_in_reception(session& s, sender& n, const struct can_frame& frame, long long now) {
  if (frame.data[0] >> 4 == PCI_CONSECUTIVE_FRAME) {
    take_consecutive(s, n, frame, now);
    return;
  }
  frame_verdict verdict = classify_frame(s.key, frame);
  if (verdict == frame_verdict::refusal) {
    take_refusal(s, n, frame);
    return;
  }
  print_dropped(frame, "not a consecutive frame of the message under way");
}

void handle_frame(session& s, const struct can_frame& frame, long long now) {
  if (frame.can_id & CAN_ERR_FLAG) {
    log_can_error_frame(frame);
    return;
  }
  if (!is_accepted(s.mode, frame.can_id)) return;  // other addresses
  uint32_t id = bare_id(frame.can_id);
  if ((s.only_id != ANY_ECU && id != s.only_id) || !is_listed(s, id)) {
    release_sender(s, frame);
    print_dropped(frame, "not from the ECU asked");
    return;
  }
  sender* n = find_sender(s, id);
  if (n != nullptr && n->state == phase::done) {
    print_dropped(frame, "that ECU has answered");
    return;
  }
  if (n != nullptr && n->state == phase::receiving) {
    handle_in_reception(s, *n, frame, now);
    return;
  }
  if (frame.data[0] >> 4 == PCI_CONSECUTIVE_FRAME) {
    print_dropped(frame, "consecutive frame without its first frame");
    return;
  }
  frame_verdict verdict = classify_frame(s.key, frame);
  if (verdict == frame_verdict::foreign) {
    learn_from_late_frame(s.mode, frame);
    release_sender(s, frame);
    print_dropped(frame, "not an answer to this request");
    return;
  }
  if (verdict == frame_verdict::malformed) {
    print_dropped(frame, "length does not fit the frame");
    return;
  }
  if (n == nullptr) {
    n = add_sender(s, frame.can_id);
    if (n == nullptr) {
      print_dropped(frame, "too many ECUs answering");
      return;
    }
    note_answer_time(s.mode, n->id, now - s.start_us);
  }
  switch (verdict) {
    case frame_verdict::answer:
      take_whole_frame(*n, frame);
      finish(s, *n, exchange_result::answer);
      break;
    case frame_verdict::refusal: take_refusal(s, *n, frame); break;
    case frame_verdict::pending: take_pending(s, *n, now); break;
    case frame_verdict::first_frame: start_reception(s, *n, frame, now); break;
    default: break;
  }
}

bool is_expected_done(const session& s) {
  if (s.expected_count <= 0) return false;
  for (int i = 0; i < s.expected_count; ++i) {
    bool done = false;
    for (int k = 0; k < s.sender_count && !done; ++k)
      done = s.senders[k].id == s.expected[i] && s.senders[k].state == phase::done;
    if (!done) return false;
  }
  return true;
}

// When the exchange ends: the first wait, or later while an ECU is pending
// or sending, never past the hard deadline.
long long end_of_exchange(const session& s) {
  long long end = s.first_deadline_us;
  for (int i = 0; i < s.sender_count; ++i) {
    const sender& n = s.senders[i];
    if (n.state == phase::pending || n.state == phase::receiving) end = std::max(end, n.deadline_us);
  }
  return std::min(end, s.hard_deadline_us);
}

// A single-answer exchange ends with the first answer or refusal, or once
// the one ECU asked is done; a broken answer from one of several ECUs
// leaves the others their chance.
bool is_over(const session& s) {
  if (s.first_ends) {
    for (int i = 0; i < s.sender_count; ++i) {
      const sender& n = s.senders[i];
      if (n.state != phase::done) continue;
      if (n.answer->result != exchange_result::no_answer || s.only_id != ANY_ECU) return true;
    }
    return false;
  }
  return is_expected_done(s);
}

// Unfinished answers end as broken; 1 when the wait simply ran out.
void close_unfinished(session& s) {
  for (int i = 0; i < s.sender_count; ++i) {
    sender& n = s.senders[i];
    if (n.state == phase::done) continue;
    if (n.state == phase::receiving)
      printf("OBD2 WARN: ECU 0x%X broke off its answer after %zu of %zu bytes\n", n.id,
             n.answer->reply_len, n.total);
    else if (n.state == phase::pending)
      printf("OBD2 WARN: ECU 0x%X sent no answer after \"response pending\"\n", n.id);
    finish(s, n, exchange_result::no_answer);
  }
}

bool has_answered(const session& s, uint32_t id) {
  for (int i = 0; i < s.sender_count; ++i)
    if (s.senders[i].id == id && s.senders[i].answer->result != exchange_result::no_answer)
      return true;
  return false;
}

// Which ECUs this request waited for in vain. A detection's window is no
// ECU's answer time, so it teaches nothing.
void note_missed(const session& s) {
  missed_answers& missed = missed_of(s.mode);
  missed = {s.key, s.first_wait_us, false, {}, 0};
  if (s.only_id != ANY_ECU) {
    if (!has_answered(s, s.only_id)) missed.ids[missed.count++] = s.only_id;
  } else if (s.expected_count > 0) {
    for (int i = 0; i < s.expected_count && missed.count < MAX_ANSWERING_ECUS; ++i)
      if (!has_answered(s, s.expected[i])) missed.ids[missed.count++] = s.expected[i];
  } else if (s.first_ends) {
    missed.any = s.sender_count == 0;
  }
  if (missed.count == 0 && !missed.any) missed.waited_us = 0;
}

// 1: a whole frame read; 0: nothing within the time left (or a short read);
// -1: the wait or the read failed.
int receive_frame(int socket_fd, long long wait_us, struct can_frame* frame) {
  memset(frame, 0, sizeof *frame);
  // A frame already queued needs no wait: consecutive frames arrive in bursts.
  ssize_t got = recv(socket_fd, frame, sizeof *frame, MSG_DONTWAIT);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    int ready = g_exchange_clock.wait_readable(socket_fd, wait_us);
    if (ready < 0) {
      perror("OBD2 ERROR: select() failed");
      return -1;
    }
    if (ready == 0) return 0;
    got = read(socket_fd, frame, sizeof *frame);
  }
  if (got == 0) errno = ENETDOWN;  // the bus went away: waiting again would spin
  if (got <= 0) {
    perror("CAN read failed");
    return -1;
  }
  if (got < static_cast<ssize_t>(sizeof *frame)) return 0;
  print_response(*frame);
  return 1;
}

// Runs the exchange to its end; 1, 0 when the request was refused or could
// not be sent, -1 when the bus failed during the wait.
int run_session(session& s, const uint8_t* request, size_t request_len, int request_kind) {
  if (request_len < 2 || request_len > CAN_MAX_DLEN) {
    printf("Invalid OBD2 request length: %zu bytes\n", request_len);
    return 0;
  }
  print_request(request, request_len);
  const can_cfg_entry& entry = can_cfg[s.mode == ADDR_MODE_11BIT ? 0 : 1];
  s.socket_fd = entry.socket_fd;
  s.key = key_of_request(request, request_len);
  s.finished = 0;
  s.sender_count = 0;
  drop_waiting_frames(s);
  if (!send_request(s.mode, entry, request, request_len)) return 0;

  long long start = g_exchange_clock.now_us();
  long long first_wait = first_wait_us(s, request_kind);
  s.start_us = start;
  s.first_wait_us = first_wait;
  s.first_deadline_us = start + first_wait;
  s.hard_deadline_us = start + first_wait + MAX_PENDING_IN_A_ROW * P2_STAR_US + RECEPTION_BUDGET_US;
  for (;;) {
    if (is_over(s)) break;
    long long now = g_exchange_clock.now_us();
    long long end = end_of_exchange(s);
    if (now >= end) break;
    struct can_frame frame;
    int received = receive_frame(s.socket_fd, end - now, &frame);
    if (received < 0) {
      close_unfinished(s);
      return -1;
    }
    if (received > 0) handle_frame(s, frame, g_exchange_clock.now_us());
  }
  close_unfinished(s);
  note_missed(s);
  return 1;
}

ecu_answer s_single_answers[MAX_ANSWERING_ECUS];

}  // namespace

exchange_clock g_exchange_clock = {monotonic_us, poll_readable, sleep_us};

void pause_between_requests(std::chrono::milliseconds pause) {
  g_exchange_clock.pause_us(std::chrono::duration_cast<std::chrono::microseconds>(pause).count());
}

exchange_result send_obd2_request_to(int mode, uint32_t response_id, const uint8_t* request,
                                     size_t request_len, uint8_t* reply, size_t* reply_len,
                                     int request_kind) {
  session s;
  s.mode = mode;
  s.only_id = response_id;
  s.first_ends = true;
  s.expected = nullptr;
  s.expected_count = 0;
  s.answers = s_single_answers;
  s.max_answers = MAX_ANSWERING_ECUS;
  size_t unchanged = *reply_len;
  *reply_len = 0;
  int ran = run_session(s, request, request_len, request_kind);
  if (ran == 0) *reply_len = unchanged;  // nothing was sent: nothing to report
  if (ran <= 0) return exchange_result::no_answer;
  // The answer that ended the exchange: the first one finished.
  const ecu_answer* taken = nullptr;
  for (int i = 0; i < s.sender_count && taken == nullptr; ++i)
    if (s.senders[i].state == phase::done &&
        s.senders[i].answer->result != exchange_result::no_answer)
      taken = s.senders[i].answer;
  if (taken == nullptr) {
    for (int i = 0; i < s.sender_count; ++i) *reply_len = std::max(*reply_len, s.senders[i].answer->reply_len);
    if (s.sender_count == 0) printf("Timeout: No CAN frame received\n");
    return exchange_result::no_answer;
  }
  memcpy(reply, taken->reply, taken->reply_len);
  *reply_len = taken->reply_len;
  return taken->result;
}

exchange_result send_obd2_request(int mode, const uint8_t* request, size_t request_len,
                                  uint8_t* reply, size_t* reply_len, int request_kind) {
  return send_obd2_request_to(mode, ANY_ECU, request, request_len, reply, reply_len, request_kind);
}

bool gather_obd2_answers(int mode, const uint8_t* request, size_t request_len,
                         const uint32_t* expected, int expected_count, ecu_answer* answers,
                         int max_answers, int* answer_count, int request_kind) {
  session s;
  s.mode = mode;
  s.only_id = ANY_ECU;
  s.first_ends = false;
  s.expected = expected;
  s.expected_count = expected_count;
  s.answers = answers;
  s.max_answers = std::min(max_answers, MAX_ANSWERING_ECUS);
  *answer_count = 0;
  int result = run_session(s, request, request_len, request_kind);
  *answer_count = s.sender_count;
  return result > 0;
}
