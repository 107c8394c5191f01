/*
 * Sends OBD-II requests through the agent's exchange code while a script plays the ECUs on the far
 * end of the socket, then checks the result, the reply buffer, the printed text and the frames
 * sent. A table of cases feeds one parameterised test; exchanges that need another entry point,
 * several ECUs at once or a broken socket have tests of their own. The same payload builders make
 * both the ECU's frames and the expected reply, so the two agree on length and content. In each
 * exchange the script runs beside the request, and captured output and sent frames are read after
 * both have ended.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange_fixture.h"

namespace {

constexpr canid_t EFF = CAN_EFF_FLAG;
// Reads as target 0xF1, the tester, then source 0x10, the ECU. SocketCAN keeps the extended-frame
// flag inside can_id, so an id compared without it would not match.
constexpr canid_t ECU_29BIT = 0x18DAF110 | CAN_EFF_FLAG;

// Three header bytes and 17 characters make 20 bytes: 6 travel in the first frame and 7 in each of
// two consecutive frames, with no padding left over. The length byte in front brings the
// reassembled reply to 21, the total in the expected lines.
std::vector<uint8_t> vin_payload() {
  std::vector<uint8_t> payload = {0x49, 0x02, 0x01};
  for (char c : std::string("WVWZZZ1KZAW000001")) payload.push_back(static_cast<uint8_t>(c));
  return payload;
}

// An answer to 01 00 (41 00 first) of any length.
std::vector<uint8_t> counting_payload(size_t length) {
  std::vector<uint8_t> payload(length);
  // Neighbouring bytes differ, so a lost or shifted byte shows up: index 2 gives 17, index 3 gives
  // 24. The cast wraps from index 37 on, where 262 becomes 6.
  for (size_t i = 0; i < length; ++i) payload[i] = static_cast<uint8_t>(i * 7 + 3);
  // Both header bytes are written without a check, so length must be at least 2.
  payload[0] = 0x41;
  payload[1] = 0x00;
  return payload;
}

// Byte 0 of a reassembled reply is the low byte of the length field.
std::vector<uint8_t> reassembled(const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> reply(payload.size() + 1);
  // A length above 255 loses its high bits here: 4095 is 0xFFF and leaves 0xFF, while 20 stays
  // 0x14.
  reply[0] = static_cast<uint8_t>(payload.size() & 0xFF);
  std::copy(payload.begin(), payload.end(), reply.begin() + 1);
  return reply;
}

std::vector<can_frame> frames_from(canid_t id, const std::vector<uint8_t>& payload) {
  return segment_message(id, payload);
}

// 0x30 means clear to send; block size 0 lets the ECU send the rest without another flow control,
// and separation time 0 asks for no gap between frames. That is why one flow control per long
// message is enough.
const std::vector<uint8_t> FLOW_CONTROL = {0x30, 0x00, 0x00, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
const std::vector<uint8_t> NO_FLOW_CONTROL = {};

// One row of the table, filled by position, so the order of the fields matters. The last two have
// defaults, but a row that needs its own request must also spell out failed_reply_len before it.
struct exchange_case {
  // Becomes part of the GoogleTest name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  // 1 asks on 11-bit ids and 2 on 29-bit ids; the row with 3 checks that a value outside both
  // accepts no answer.
  int mode;
  // Decides how long the exchange waits: an answer 150 ms late is too late for a live request but
  // still accepted for a trouble code read.
  int kind;
  // Each delay counts from the frame before it, not from the start of the exchange.
  std::vector<scripted_frame> script;
  exchange_result result;
  std::vector<uint8_t> reply;  // the reply_len bytes expected at the start of the buffer
  // On 11-bit ids this is the answering id less 8, so 0x7EF gives 0x7E7. On 29-bit ids the last
  // two bytes change places, so 0x18DAF110 gives 0x18DA10F1.
  canid_t flow_control_id;     // 0: no flow control may be sent
  std::vector<std::string> lines;  // texts expected on standard output
  // Counts the length byte too: a VIN broken off after one consecutive frame leaves 1 + 6 + 7 =
  // 14.
  size_t failed_reply_len = 0;     // reply length left by a NO_ANSWER
  std::vector<uint8_t> request = REQUEST_PIDS_SUPPORTED;
};

// Byte 0 counts the meaningful bytes that follow, here service 0x09 and parameter 0x02; the 0xAA
// bytes pad the frame to 8.
const std::vector<uint8_t> REQUEST_VIN = {0x02, 0x09, 0x02, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
const std::vector<uint8_t> REQUEST_RPM = {0x02, 0x01, 0x0C, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
// Asks for two PIDs, 0x0A and 0x0C, in one request, so an answer starting with either belongs to
// it and one starting with 0x0D does not.
const std::vector<uint8_t> REQUEST_FULPRS_RPM = {0x03, 0x01, 0x0A, 0x0C, 0xAA, 0xAA, 0xAA, 0xAA};
// Services 0x04 and 0x03 take no parameter, hence the count of 1. Their answers have no PID to
// echo, and matching has to rest on the service alone.
const std::vector<uint8_t> REQUEST_CLEAR = {0x01, 0x04, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
const std::vector<uint8_t> REQUEST_STORED = {0x01, 0x03, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};

std::vector<scripted_frame> late(int delay_ms, const can_frame& frame) { return {{delay_ms, frame}}; }

// Builds the payloads and scripts that several rows share, then the table itself. Rows differ from
// a good exchange in one respect where possible, so that a failing name points at one rule.
std::vector<exchange_case> exchange_cases() {
  // A single-frame answer comes back as the whole frame received, padding included, so this same
  // vector is also the expected reply. A reassembled answer holds just the length byte and its
  // payload.
  const std::vector<uint8_t> single = {0x06, 0x41, 0x00, 0xBE, 0x3F, 0xA8, 0x13, 0x00};
  // 0x7F marks a refusal, followed by the refused service 0x01 and the reason 0x12. A refusal too
  // is returned as the frame received.
  const std::vector<uint8_t> negative = {0x03, 0x7F, 0x01, 0x12, 0xAA, 0xAA, 0xAA, 0xAA};
  // The printed sequence counter does not wrap with the frame's 4 bits: after 17 consecutive
  // frames it stands at 18, whose low nibble is the 2 that would come next.
  const std::vector<uint8_t> wrap = counting_payload(125);  // FF + 17 CFs: 21..2F, 20, 21
  // The largest length a 12-bit field can hold. After the 6 bytes of the first frame, 4089 remain,
  // which takes 585 consecutive frames, the last with a single byte. The length byte makes the
  // reply 4096 bytes.
  const std::vector<uint8_t> longest = counting_payload(4095);
  // Six bytes fit the first frame, so the consecutive frame owes 4 and its other three, 77, 88 and
  // 99 in the row that uses this, must not reach the reply.
  const std::vector<uint8_t> ten = counting_payload(10);
  // Kept as separate frames so that rows can leave one out or repeat it: index 0 is the first
  // frame, 1 and 2 are the consecutive frames 0x21 and 0x22.
  std::vector<can_frame> vin = frames_from(0x7E8, vin_payload());

  const std::vector<uint8_t> rpm = {0x04, 0x41, 0x0C, 0x1A, 0xF8, 0xAA, 0xAA, 0xAA};
  const can_frame pending = make_frame(0x7E8, {0x03, 0x7F, 0x01, 0x78, 0xAA, 0xAA, 0xAA, 0xAA});
  std::vector<scripted_frame> pending_then_answer;
  // The first pending answer must fall within the 100 ms live wait. The later gaps of 150 ms are
  // longer than that wait, so the exchange survives them only if each pending answer extends it.
  for (int i = 0; i < 3; ++i) pending_then_answer.push_back({i == 0 ? 0 : 150, pending});
  pending_then_answer.push_back({150, make_frame(0x7E8, single)});
  std::vector<scripted_frame> pending_too_often;
  // Ten pending answers are tolerated and the eleventh ends the exchange, so the good answer
  // queued behind them must not be returned.
  for (int i = 0; i < 11; ++i) pending_too_often.push_back({0, pending});
  pending_too_often.push_back({0, make_frame(0x7E8, single)});

  // Some rows put 0x7F where a careless check would see a refusal: a length of 127 places it in
  // byte 1 of the first frame, and another row has it as the first data byte of a consecutive
  // frame. Both must be treated as ordinary message bytes, since a refusal is recognised in a
  // single frame.
  return {
      {"SingleFrameAsReceived", 1, REQ_KIND_LIVE, at_once({make_frame(0x7E8, single)}), ANSWER, single, 0,
       {"response : \n[ 06 ] [ 41 ] [ 00 ] [ be ] [ 3f ] [ a8 ] [ 13 ] [ 00 ] \n\n"}},
      {"VinOn11Bit", 1, REQ_KIND_VEHICLE_INFO, at_once(vin), ANSWER, reassembled(vin_payload()), 0x7E0,
       {" >>>>>>> Total Len: 21 <<<<<<<<\n",
        "---------: response len : 14 copy len : 7 | expected seq : 2 | Total len : 21\n",
        "---------: response len : 21 copy len : 7 | expected seq : 3 | Total len : 21\n"},
       0, REQUEST_VIN},
      {"VinOn29Bit", 2, REQ_KIND_VEHICLE_INFO, at_once(frames_from(ECU_29BIT, vin_payload())), ANSWER,
       reassembled(vin_payload()), 0x18DA10F1 | EFF, {" >>>>>>> Total Len: 21 <<<<<<<<\n"}, 0, REQUEST_VIN},
      {"VinFrom7E9FlowControlTo7E1", 1, REQ_KIND_VEHICLE_INFO, at_once(frames_from(0x7E9, vin_payload())),
       ANSWER, reassembled(vin_payload()), 0x7E1, {}, 0, REQUEST_VIN},
      {"VinFrom7EFFlowControlTo7E7", 1, REQ_KIND_VEHICLE_INFO, at_once(frames_from(0x7EF, vin_payload())),
       ANSWER, reassembled(vin_payload()), 0x7E7, {}, 0, REQUEST_VIN},
      {"SequenceWrapsAfter15", 1, REQ_KIND_LIVE, at_once(frames_from(0x7E8, wrap)), ANSWER, reassembled(wrap),
       0x7E0, {"expected seq : 18 | Total len : 126\n"}},
      {"WrongSequenceEnds", 1, REQ_KIND_LIVE,
       at_once({vin[0], vin[1], make_frame(0x7E8, {0x23, 1, 2, 3, 4, 5, 6, 7})}), NO_ANSWER, {}, 0x7E0,
       {"OBD2 unexpected sequence: got 0x03, expected 0x02\n"}, 14, REQUEST_VIN},
      // A consecutive frame sent twice breaks the sequence: ISO 15765-2 ends the reception.
      {"RepeatedConsecutiveFrameEnds", 1, REQ_KIND_LIVE, at_once({vin[0], vin[1], vin[1], vin[2]}), NO_ANSWER, {},
       0x7E0, {"OBD2 unexpected sequence: got 0x01, expected 0x02\n"}, 14, REQUEST_VIN},
      {"InterruptedMessageEnds", 1, REQ_KIND_LIVE, at_once({vin[0], vin[1]}), NO_ANSWER, {}, 0x7E0,
       {"OBD2 WARN: ECU 0x7E8 broke off its answer after 14 of 21 bytes\n"}, 14, REQUEST_VIN},
      {"NegativeResponse", 1, REQ_KIND_LIVE, at_once({make_frame(0x7E8, negative)}), REFUSAL, negative, 0,
       {"OBD2 Negative Response: SID=0x01, NRC=0x12\n"}},
      {"NegativeResponseShortFrame", 1, REQ_KIND_LIVE, at_once({make_frame(0x7E8, {0x03, 0x7F, 0x04, 0x22})}),
       REFUSAL, {0x03, 0x7F, 0x04, 0x22}, 0, {"OBD2 Negative Response: SID=0x04, NRC=0x22\n"}, 0, REQUEST_CLEAR},
      {"NegativeResponseDuringReception", 1, REQ_KIND_LIVE,
       at_once({vin[0], make_frame(0x7E8, {0x03, 0x7F, 0x09, 0x31, 0xAA, 0xAA, 0xAA, 0xAA})}), REFUSAL,
       {0x03, 0x7F, 0x09, 0x31, 0xAA, 0xAA, 0xAA, 0xAA}, 0x7E0, {}, 0, REQUEST_VIN},
      {"PayloadByte7FInConsecutiveFrameIsData", 1, REQ_KIND_LIVE,
       at_once({make_frame(0x7E8, {0x10, 0x0A, 0x41, 0x00, 17, 24, 31, 38}),
                make_frame(0x7E8, {0x21, 0x7F, 0x01, 0x12, 66, 0xAA, 0xAA, 0xAA})}),
       ANSWER, {0x0A, 0x41, 0x00, 17, 24, 31, 38, 0x7F, 0x01, 0x12, 66}, 0x7E0, {}},
      {"FirstFrameOfLength127", 1, REQ_KIND_LIVE, at_once(frames_from(0x7E8, counting_payload(127))), ANSWER,
       reassembled(counting_payload(127)), 0x7E0, {" >>>>>>> Total Len: 128 <<<<<<<<\n"}},
      // Frames that answer nothing: dropped, and the wait runs out.
      {"UnaskedConsecutiveFrameDropped", 1, REQ_KIND_LIVE, at_once({make_frame(0x7E8, {0x21, 0x7F, 0x09, 0x31})}),
       NO_ANSWER, {}, 0, {"dropped: consecutive frame without its first frame\n", "Timeout: No CAN frame received\n"}},
      {"UnaskedFlowControlDropped", 1, REQ_KIND_LIVE, at_once({make_frame(0x7E8, {0x30, 0, 0})}), NO_ANSWER, {}, 0,
       {"Timeout: No CAN frame received\n"}},
      {"AnswerForAnotherPidDropped", 1, REQ_KIND_LIVE,
       at_once({make_frame(0x7E8, {0x03, 0x41, 0x0D, 0x32, 0xAA, 0xAA, 0xAA, 0xAA}), make_frame(0x7E8, rpm)}), ANSWER,
       rpm, 0, {"OBD2 WARN: frame from 0x7E8 dropped: not an answer to this request\n"}, 0, REQUEST_RPM},
      {"AnswerOfAnotherServiceDropped", 1, REQ_KIND_LIVE,
       at_once({make_frame(0x7E8, {0x06, 0x43, 0x02, 0x01, 0x33, 0x04, 0x20, 0xAA}), make_frame(0x7E8, rpm)}), ANSWER,
       rpm, 0, {}, 0, REQUEST_RPM},
      {"RefusalOfAnotherServiceDropped", 1, REQ_KIND_LIVE,
       at_once({make_frame(0x7E8, {0x03, 0x7F, 0x09, 0x31, 0xAA, 0xAA, 0xAA, 0xAA}), make_frame(0x7E8, rpm)}), ANSWER,
       rpm, 0, {}, 0, REQUEST_RPM},
      // A long answer to something else still gets its flow control, so the ECU is not left waiting.
      {"FirstFrameOfAnotherAnswerReleasedAndDropped", 1, REQ_KIND_LIVE,
       at_once({vin[0], make_frame(0x7E8, single)}), ANSWER, single, 0x7E0, {}},
      {"SingleFrameLongerThanItsFrameDropped", 1, REQ_KIND_LIVE,
       at_once({make_frame(0x7E8, {0x07, 0x41, 0x00, 1, 2}), make_frame(0x7E8, single)}), ANSWER, single, 0,
       {"dropped: length does not fit the frame\n"}},
      {"AnswerWithoutTheEchoedPidDropped", 1, REQ_KIND_LIVE,
       at_once({make_frame(0x7E8, {0x01, 0x41, 0xAA, 0xAA}), make_frame(0x7E8, single)}), ANSWER, single, 0, {}},
      // An ECU leaves out the PIDs it lacks: an answer to several may begin with any of them.
      {"SharedAnswerBeginningWithTheSecondPidAsked", 1, REQ_KIND_LIVE, at_once({make_frame(0x7E8, rpm)}), ANSWER,
       rpm, 0, {}, 0, REQUEST_FULPRS_RPM},
      {"SharedAnswerForAPidNotAskedDropped", 1, REQ_KIND_LIVE,
       at_once({make_frame(0x7E8, {0x03, 0x41, 0x0D, 0x32, 0xAA, 0xAA, 0xAA, 0xAA})}), NO_ANSWER, {}, 0,
       {"dropped: not an answer to this request\n"}, 0, REQUEST_FULPRS_RPM},
      {"StoredCodesHaveNoParameterToEcho", 1, REQ_KIND_DTC_READ,
       at_once({make_frame(0x7E8, {0x04, 0x43, 0x01, 0x01, 0x33, 0xAA, 0xAA, 0xAA})}), ANSWER,
       {0x04, 0x43, 0x01, 0x01, 0x33, 0xAA, 0xAA, 0xAA}, 0, {}, 0, REQUEST_STORED},
      // Response pending: each one gives the ECU P2* (5 s) more, past the 100 ms wait.
      {"PendingThenAnswer", 1, REQ_KIND_LIVE, pending_then_answer, ANSWER, single, 0,
       {"OBD2: ECU 0x7E8 response pending (NRC=0x78) [3]\n"}},
      {"ElevenPendingAnswersGiveUp", 1, REQ_KIND_LIVE, pending_too_often, NO_ANSWER, {}, 0,
       {"OBD2 WARN: ECU 0x7E8 still pending after 10 answers, given up\n"}},
      {"ForeignAndErrorFramesSkipped", 1, REQ_KIND_LIVE,
       at_once({make_frame(0x7E0, single), make_frame(0x7F0, single), make_frame(0x7E8 | EFF | CAN_ERR_FLAG, {}),
                make_frame(CAN_ERR_FLAG | CAN_ERR_TX_TIMEOUT, {0, 0, 0, 0, 0, 0, 0, 0}),
                make_frame(0x7EB, single)}),
       ANSWER, single, 0, {}},
      // Every ECU answering tester 0xF1 is heard on 29-bit; other testers' answers and 11-bit frames are not.
      {"Any18DAF1xxOn29Bit", 2, REQ_KIND_LIVE,
       at_once({make_frame(0x18DAF211 | EFF, single), make_frame(0x7E8, single),
                make_frame(0x18DAF11A | EFF, negative)}),
       REFUSAL, negative, 0, {}},
      {"VinFrom18DAF11AFlowControlTo18DA1AF1", 2, REQ_KIND_VEHICLE_INFO,
       at_once(frames_from(0x18DAF11A | EFF, vin_payload())), ANSWER, reassembled(vin_payload()),
       0x18DA1AF1 | EFF, {}, 0, REQUEST_VIN},
      {"LiveAnswer150msLateTimesOut", 1, REQ_KIND_LIVE, late(150, make_frame(0x7E8, single)), NO_ANSWER, {}, 0,
       {"Timeout: No CAN frame received\n"}},
      {"DtcAnswer150msLateAccepted", 1, REQ_KIND_DTC_READ, late(150, make_frame(0x7E8, single)), ANSWER, single,
       0, {}},
      {"ModeOutsideBothAcceptsNothing", 3, REQ_KIND_LIVE, at_once({make_frame(ECU_29BIT, single)}), NO_ANSWER, {},
       0, {"Timeout: No CAN frame received\n"}},
      {"Longest4095ByteMessage", 1, REQ_KIND_LIVE, at_once(frames_from(0x7E8, longest)), ANSWER,
       reassembled(longest), 0x7E0, {" >>>>>>> Total Len: 4096 <<<<<<<<\n"}},
      {"ConsecutiveFramePastTotalCut", 1, REQ_KIND_LIVE,
       at_once({make_frame(0x7E8, {0x10, 0x0A, 0x41, 0x00, 17, 24, 31, 38}),
                make_frame(0x7E8, {0x21, 45, 52, 59, 66, 77, 88, 99})}),
       ANSWER, reassembled(ten), 0x7E0, {"copy len : 4 | expected seq : 2 | Total len : 11\n"}},
      // All of a too-short message is in its first frame: no flow control is asked for.
      {"FirstFrameClaimingLessThanItCarries", 1, REQ_KIND_LIVE,
       at_once({make_frame(0x7E8, {0x10, 0x02, 0x49, 0x02, 9, 9, 9, 9}), make_frame(0x7E8, {0x21, 1, 2})}), ANSWER,
       {0x02, 0x49, 0x02}, 0, {" >>>>>>> Total Len: 3 <<<<<<<<\n"}, 0, REQUEST_VIN},
      {"DlcAbove8CountsAs8", 1, REQ_KIND_LIVE,
       at_once({[&] { can_frame f = make_frame(0x7E8, single); f.can_dlc = 15; return f; }()}), ANSWER, single, 0,
       {}},
  };
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// exchange_case. Without it a failure would print the row as raw bytes.
void PrintTo(const exchange_case& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds just the parameter, because the fixture already brings the GoogleTest
// base class; TestWithParam would bring in a second one.
class ExchangeCases : public ExchangeOnPairs, public ::testing::WithParamInterface<exchange_case> {};

TEST_P(ExchangeCases, Outcome) {
  const exchange_case& c = GetParam();
  outcome o = exchange(c.mode, c.request, c.kind, c.script);

  EXPECT_EQ(o.result, c.result);
  // A failed exchange has no reply to compare, but its length still tells how far reassembly got.
  if (c.result == NO_ANSWER) {
    EXPECT_EQ(o.reply_len, c.failed_reply_len);
  } else {
    // Stops the test on a wrong length, because the next line uses reply_len to form a range
    // inside the buffer.
    ASSERT_EQ(o.reply_len, c.reply.size());
    EXPECT_EQ(std::vector<uint8_t>(o.reply.begin(), o.reply.begin() + o.reply_len), c.reply);
  }
  // The buffer is expected to hold 0xEE wherever the exchange did not write. After NO_ANSWER the
  // check starts at 0, so even a message that got 14 of its 21 bytes must leave nothing in the
  // caller's buffer.
  for (size_t i = (c.result == NO_ANSWER ? 0 : c.reply.size()); i < o.reply.size(); ++i)
    ASSERT_EQ(o.reply[i], 0xEE) << "reply buffer written at " << i;
  // Searches for a fragment, so a row may give just the end of a line and other output does not
  // disturb it.
  for (const std::string& line : c.lines) EXPECT_NE(o.out.find(line), std::string::npos) << line << o.out;

  std::vector<can_frame> sent = frames_sent(c.mode);
  // The request is expected in sent[0] whatever the outcome, and the checks below index it.
  ASSERT_GE(sent.size(), 1u);
  // The functional request ids, which address all ECUs at once. For a mode other than 1 and 2 the
  // 29-bit number is expected without the extended flag.
  canid_t request_id = c.mode == 2 ? (0x18DB33F1 | EFF) : (c.mode == 1 ? 0x7DF : 0x18DB33F1);
  EXPECT_EQ(sent[0].can_id, request_id);
  EXPECT_EQ(sent[0].can_dlc, 8);
  // Comparing 8 bytes works because each request in the table is a full padded frame; a shorter
  // one would fail here.
  EXPECT_EQ(std::vector<uint8_t>(sent[0].data, sent[0].data + 8), c.request);
  // 0 serves as the mark for no flow control, so the request must then be the single frame sent.
  if (c.flow_control_id == 0) {
    EXPECT_EQ(sent.size(), 1u) << "no flow control expected";
  } else {
    ASSERT_EQ(sent.size(), 2u) << "exactly one flow control";
    EXPECT_EQ(sent[1].can_id, c.flow_control_id);
    EXPECT_EQ(sent[1].can_dlc, 8);
    EXPECT_EQ(std::vector<uint8_t>(sent[1].data, sent[1].data + 8), FLOW_CONTROL);
  }
}

// The row's name replaces the default index, giving test names such as
// Exchange/ExchangeCases.Outcome/VinOn11Bit.
INSTANTIATE_TEST_SUITE_P(Exchange, ExchangeCases, ::testing::ValuesIn(exchange_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Debug lines off (the default): no frame dumps and no word of the frames
// dropped (every pass on a car with several ECUs drops some), but what went
// wrong with the answer is still said.
TEST_F(ExchangeOnPairs, FrameDumpsOnlyWithDebugLines) {
  // Must come before the exchange: rows of the table expect the very dumps that have to be missing
  // here.
  agent_log_set_debug(false);
  // A consecutive frame with no first frame before it is dropped, which would print a line if
  // debug lines were on.
  can_frame stray = make_frame(0x7E8, {0x21, 0x01, 0x02});
  // Announces 0x14 = 20 bytes and carries 6. With the length byte counted on both sides, that is
  // the 7 of 21 in the warning.
  can_frame first = make_frame(0x7E8, {0x10, 0x14, 0x49, 0x02, 0x01, 0x31, 0x47, 0x31});
  outcome o = exchange(1, REQUEST_VIN, REQ_KIND_VEHICLE_INFO, at_once({stray, first}));
  for (const char* dump : {"REQUEST ", "response : ", "Total Len", "---------: response len", "dropped"})
    EXPECT_EQ(o.out.find(dump), std::string::npos) << dump << " in\n" << o.out;
  EXPECT_NE(o.out.find("OBD2 WARN: ECU 0x7E8 broke off its answer after 7 of 21 bytes\n"), std::string::npos)
      << o.out;
}

// A 3-byte request goes out with a DLC of 3: the exchange sends the length it is given and does
// not pad, so padding is up to whoever builds the request.
TEST_F(ExchangeOnPairs, RequestLineAndFrameCarryTheRequestBytes) {
  outcome o = exchange(1, {0x02, 0x09, 0x02}, REQ_KIND_LIVE, at_once({make_frame(0x7E8, {0x02, 0x49, 0x02})}));
  EXPECT_EQ(o.result, ANSWER);
  EXPECT_NE(o.out.find("REQUEST [  2 ] [  9 ] [  2 ] \n"), std::string::npos) << o.out;
  std::vector<can_frame> sent = frames_sent(1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].can_dlc, 3);
  EXPECT_EQ(sent[0].data[1], 0x09);
}

TEST_F(ExchangeOnPairs, InvalidRequestLengthsSendNothing) {
  // 0 and 1 leave no room for a count and a service, and 9 is more than the 8 data bytes of a
  // classic CAN frame.
  for (size_t length : {0, 1, 9}) {
    std::vector<uint8_t> request(length, 0x01);
    uint8_t reply[REPLY_BUFFER_SIZE];
    // An arbitrary mark that shows whether a rejected call writes the length.
    size_t reply_len = 77;
    testing::internal::CaptureStdout();
    EXPECT_EQ(send_obd2_request(1, request.data(), length, reply, &reply_len, REQ_KIND_LIVE), NO_ANSWER);
    std::string out = testing::internal::GetCapturedStdout();
    // Compares the whole output, so a request line printed before the length check would fail too.
    EXPECT_EQ(out, "Invalid OBD2 request length: " + std::to_string(length) + " bytes\n");
    EXPECT_EQ(reply_len, 77u) << "left as it was";
  }
  EXPECT_TRUE(frames_sent(1).empty());
}

// Another ECU's frames in the middle of a message are dropped however long
// the message takes: they neither end nor spoil it.
TEST_F(ExchangeOnPairs, ForeignFramesDuringReceptionDropped) {
  std::vector<can_frame> vin = frames_from(0x7E8, vin_payload());
  std::vector<can_frame> other = frames_from(0x7E9, vin_payload());
  // The frame from 0x7E9 after 600 ms has sequence number 1, just what is expected from 0x7E8. If
  // it were taken, the real vin[1] would then arrive with 1 where 2 is due and end the reception.
  outcome o = exchange(1, REQUEST_VIN, REQ_KIND_VEHICLE_INFO,
                       {{0, vin[0]}, {0, make_frame(0x7E9, {0x02, 0x41, 0x00})}, {600, other[1]},
                        {0, vin[1]}, {0, vin[2]}});
  EXPECT_EQ(o.result, ANSWER) << o.out;
  EXPECT_EQ(std::vector<uint8_t>(o.reply.begin(), o.reply.begin() + o.reply_len), reassembled(vin_payload()));
}

// Frames that waited on the socket before the request (late answers to an
// earlier one) are not taken for its answer.
TEST_F(ExchangeOnPairs, FramesWaitingBeforeTheRequestDropped) {
  // Matches the RPM request in id, service and PID, so only its arrival before the request tells
  // it from a real answer.
  const can_frame stale = make_frame(0x7E8, {0x03, 0x41, 0x0C, 0x99, 0xAA, 0xAA, 0xAA, 0xAA});
  for (int i = 0; i < 3; ++i) ASSERT_EQ(send(ecu_fd(1), &stale, sizeof stale, 0), static_cast<ssize_t>(sizeof stale));
  const can_frame fresh = make_frame(0x7E8, {0x04, 0x41, 0x0C, 0x1A, 0xF8, 0xAA, 0xAA, 0xAA});
  outcome o = exchange(1, REQUEST_RPM, REQ_KIND_LIVE, {{20, fresh}});
  ASSERT_EQ(o.result, ANSWER);
  // 0x1A comes from the fresh frame; a stale one would give 0x99 here.
  EXPECT_EQ(o.reply[3], 0x1A);
  EXPECT_NE(o.out.find("OBD2 WARN: 3 frames from before the request dropped\n"), std::string::npos) << o.out;
}

// Only the ECU asked counts: the other ECU's answer, first though it comes, is dropped.
TEST_F(ExchangeOnPairs, AnswerTakenFromTheEcuAskedOnly) {
  // A complete answer to the same request; only its id sets it apart from the engine's, which
  // follows 5 ms later.
  const can_frame gearbox = make_frame(0x7E9, {0x04, 0x41, 0x0C, 0x00, 0x10, 0xAA, 0xAA, 0xAA});
  const can_frame engine = make_frame(0x7E8, {0x04, 0x41, 0x0C, 0x1A, 0xF8, 0xAA, 0xAA, 0xAA});
  uint8_t reply[REPLY_BUFFER_SIZE];
  size_t reply_len = 0;
  testing::internal::CaptureStdout();
  exchange_result result;
  {
    // The block limits the life of ecu, so the script's object is gone before the captured output
    // is read.
    scripted_ecu ecu(ecu_fd(1), {{0, gearbox}, {5, engine}});
    result = send_obd2_request_to(1, 0x7E8, REQUEST_RPM.data(), 8, reply, &reply_len, REQ_KIND_LIVE);
    hang_up_agent_side();
  }
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(result, ANSWER);
  EXPECT_EQ(reply[3], 0x1A);
  EXPECT_NE(out.find("frame from 0x7E9 dropped: not from the ECU asked"), std::string::npos) << out;
}

// The other ECU starting a long answer gets its flow control all the same,
// so it is not left waiting for one; its message is dropped.
TEST_F(ExchangeOnPairs, OtherEcusFirstFrameGetsItsFlowControl) {
  std::vector<can_frame> gearbox = frames_from(0x7E9, vin_payload());
  std::vector<can_frame> engine = frames_from(0x7E8, vin_payload());
  uint8_t reply[REPLY_BUFFER_SIZE];
  size_t reply_len = 0;
  testing::internal::CaptureStdout();
  exchange_result result;
  {
    // The two messages are interleaved with equal sequence numbers, so frames can be sorted by
    // their id alone.
    scripted_ecu ecu(ecu_fd(1), {{0, gearbox[0]}, {0, engine[0]}, {5, gearbox[1]}, {0, engine[1]},
                                 {0, gearbox[2]}, {0, engine[2]}});
    result = send_obd2_request_to(1, 0x7E8, REQUEST_VIN.data(), 8, reply, &reply_len, REQ_KIND_VEHICLE_INFO);
    hang_up_agent_side();
  }
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(result, ANSWER);
  EXPECT_EQ(std::vector<uint8_t>(reply, reply + reply_len), reassembled(vin_payload()));
  std::vector<can_frame> sent = frames_sent(1);
  // The request and one flow control per first frame, in the order the first frames came: 0x7E1
  // for the gearbox, then 0x7E0.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1].can_id, 0x7E1u);
  EXPECT_EQ(sent[2].can_id, 0x7E0u);
}

// Error frames arriving faster than the wait do not extend it: the exchange
// ends while the flood still goes on.
TEST_F(ExchangeOnPairs, ErrorFloodDoesNotHoldTheExchange) {
  std::vector<scripted_frame> flood;
  const int frames = 500;  // 10 s of them
  // At 20 ms apart the frames arrive well within any one wait, so a timer restarted by each of
  // them would run until the flood ended.
  for (int i = 0; i < frames; ++i)
    flood.push_back({20, make_frame(CAN_ERR_FLAG | CAN_ERR_TX_TIMEOUT, {0, 0, 0, 0, 0, 0, 0, 0})});
  outcome o = exchange(1, REQUEST_PIDS_SUPPORTED, REQ_KIND_MODE_DETECT, flood);
  EXPECT_EQ(o.result, NO_ANSWER);
  EXPECT_NE(o.out.find("Timeout: No CAN frame received\n"), std::string::npos);
  size_t printed = 0;
  // Counts the frames dumped during the exchange as a measure of how long it lasted, without
  // reading a clock.
  for (size_t at = o.out.find("response : "); at != std::string::npos; at = o.out.find("response : ", at + 1))
    ++printed;
  // Half the flood is 250 frames, about 5 s, which leaves a slow machine ample room.
  EXPECT_LT(printed, static_cast<size_t>(frames) / 2) << "the exchange waited for the flood to end";
}

// Two ECUs send long answers at once: each is reassembled on its own, with
// its own flow control, and neither spoils the other.
TEST_F(ExchangeOnPairs, InterleavedMessagesOfTwoEcusGathered) {
  // Byte 1 is the number of codes, two bytes each: 4 codes make 10 bytes here and 3 make 8 below.
  // Both need a first frame and one consecutive frame.
  std::vector<uint8_t> engine_codes = {0x43, 0x04, 0x01, 0x33, 0x04, 0x20, 0x01, 0x71, 0x03, 0x00};
  std::vector<uint8_t> gearbox_codes = {0x43, 0x03, 0x07, 0x00, 0x07, 0x31, 0xC1, 0x00};
  std::vector<can_frame> a = frames_from(0x7E8, engine_codes);
  std::vector<can_frame> b = frames_from(0x7E9, gearbox_codes);
  static ecu_answer answers[MAX_ANSWERING_ECUS];
  int count = 0;
  const uint32_t listed[] = {0x7E8, 0x7E9};
  testing::internal::CaptureStdout();
  bool request_sent;
  {
    // The second ECU finishes first, although the first one started first.
    scripted_ecu ecu(ecu_fd(1), {{0, a[0]}, {0, b[0]}, {5, b[1]}, {0, a[1]}});
    // The return value tells whether the request went out; how many ECUs answered is in count.
    request_sent = gather_obd2_answers(1, REQUEST_STORED.data(), 8, listed, 2, answers, MAX_ANSWERING_ECUS, &count,
                                       REQ_KIND_DTC_READ);
    hang_up_agent_side();
  }
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(request_sent);
  ASSERT_EQ(count, 2) << out;
  // 0x7E8 comes first although 0x7E9 completed its message earlier, so the entries do not follow
  // the order of completion.
  EXPECT_EQ(answers[0].response_id, 0x7E8u);
  EXPECT_EQ(answers[0].result, ANSWER);
  EXPECT_EQ(std::vector<uint8_t>(answers[0].reply, answers[0].reply + answers[0].reply_len), reassembled(engine_codes));
  EXPECT_EQ(answers[1].response_id, 0x7E9u);
  EXPECT_EQ(answers[1].result, ANSWER);
  EXPECT_EQ(std::vector<uint8_t>(answers[1].reply, answers[1].reply + answers[1].reply_len), reassembled(gearbox_codes));
  std::vector<can_frame> sent = frames_sent(1);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1].can_id, 0x7E0u);
  EXPECT_EQ(sent[2].can_id, 0x7E1u);
}

// An ECU that is not listed is not heard; a listed one that stays silent
// leaves the gathering to its full wait with what the others gave.
TEST_F(ExchangeOnPairs, GatheringKeepsListedEcusOnly) {
  const can_frame engine = make_frame(0x7E8, {0x02, 0x43, 0x00, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA});
  // A well-formed answer to the same request, so the missing entry in listed is the one ground for
  // ignoring it.
  const can_frame stranger = make_frame(0x7EA, {0x04, 0x43, 0x01, 0x01, 0x33, 0xAA, 0xAA, 0xAA});
  static ecu_answer answers[MAX_ANSWERING_ECUS];
  int count = 0;
  const uint32_t listed[] = {0x7E8, 0x7E9};
  testing::internal::CaptureStdout();
  {
    scripted_ecu ecu(ecu_fd(1), {{0, stranger}, {0, engine}});
    // 0x7E9 stays silent and the full wait runs out; the live kind keeps that wait short.
    gather_obd2_answers(1, REQUEST_STORED.data(), 8, listed, 2, answers, MAX_ANSWERING_ECUS, &count,
                        REQ_KIND_LIVE);
    hang_up_agent_side();
  }
  testing::internal::GetCapturedStdout();
  // A listed ECU that gave no answer gets no entry.
  ASSERT_EQ(count, 1);
  EXPECT_EQ(answers[0].response_id, 0x7E8u);
  EXPECT_EQ(answers[0].result, ANSWER);
}

TEST_F(ExchangeOnPairs, WriteFailureReported) {
  close(can_cfg[0].socket_fd);
  // With -1 the write fails with a bad descriptor, and a number the system might hand out again is
  // not left behind.
  can_cfg[0].socket_fd = -1;
  uint8_t reply[REPLY_BUFFER_SIZE];
  size_t reply_len = 5;
  testing::internal::CaptureStderr();
  EXPECT_EQ(send_obd2_request(1, REQUEST_PIDS_SUPPORTED.data(), 8, reply, &reply_len, REQ_KIND_LIVE), NO_ANSWER);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "CAN write failed: Bad file descriptor\n");
  EXPECT_EQ(reply_len, 5u);
}

TEST_F(ExchangeOnPairs, BusThatGoesAwayEndsTheWait) {
  // Closes just the ECU's sending direction, so the request can still be written and the failure
  // appears while waiting for the answer.
  shutdown(ecu_fd(1), SHUT_WR);
  uint8_t reply[REPLY_BUFFER_SIZE];
  size_t reply_len = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(send_obd2_request(1, REQUEST_PIDS_SUPPORTED.data(), 8, reply, &reply_len, REQ_KIND_DTC_READ), NO_ANSWER);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "CAN read failed: Network is down\n");
}

TEST_F(ExchangeOnPairs, ShortReadIgnored) {
  outcome o;
  o.reply.assign(REPLY_BUFFER_SIZE, 0);
  testing::internal::CaptureStdout();
  {
    std::thread ecu([this] {
      // Lets the request go out first, because frames already waiting at that point are dropped as
      // stale.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // Shorter than the 16 bytes of a can_frame, so the read returns less than a whole frame; the
      // exchange must go on to the answer behind it.
      const char partial[10] = {};
      send(ecu_fd(1), partial, sizeof partial, 0);
      const can_frame answer = make_frame(0x7E8, {0x02, 0x41, 0x00});
      send(ecu_fd(1), &answer, sizeof answer, 0);
    });
    o.result = send_obd2_request(1, REQUEST_PIDS_SUPPORTED.data(), 8, o.reply.data(), &o.reply_len, REQ_KIND_LIVE);
    // The thread must be joined before its object is destroyed, or the program would terminate.
    ecu.join();
  }
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(o.result, ANSWER);
  EXPECT_EQ(o.reply_len, 3u);
}

TEST(PrepareRequest, FillsWithTheLowByteOfThePadding) {
  g_can_padding = 0x155;
  uint8_t request[8] = {};
  // With a count of 1, byte 2 lies past the counted bytes. The argument equals the padding, so the
  // expected frame is the same whichever of the two ends up there.
  EXPECT_EQ(prepare_request(request, 0x01, 0x03, 0x55), 1);
  EXPECT_EQ(std::vector<uint8_t>(request, request + 8),
            (std::vector<uint8_t>{0x01, 0x03, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}));
  // The buffer still holds 0x55 from the first call, so the zeros expected below show that the
  // padding is written even when it is 0.
  g_can_padding = 0;
  prepare_request(request, 0x02, 0x09, 0x02);
  EXPECT_EQ(std::vector<uint8_t>(request, request + 8),
            (std::vector<uint8_t>{0x02, 0x09, 0x02, 0, 0, 0, 0, 0}));
}

}  // namespace
