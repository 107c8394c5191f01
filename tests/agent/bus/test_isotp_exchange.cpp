#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange_fixture.h"

namespace {

constexpr canid_t EFF = CAN_EFF_FLAG;
constexpr canid_t ECU_29BIT = 0x18DAF110 | CAN_EFF_FLAG;

std::vector<uint8_t> vin_payload() {
  std::vector<uint8_t> payload = {0x49, 0x02, 0x01};
  for (char c : std::string("WVWZZZ1KZAW000001")) payload.push_back(static_cast<uint8_t>(c));
  return payload;
}

std::vector<uint8_t> counting_payload(size_t length) {
  std::vector<uint8_t> payload(length);
  for (size_t i = 0; i < length; ++i) payload[i] = static_cast<uint8_t>(i * 7 + 3);
  return payload;
}

// Byte 0 of a reassembled reply is the low byte of the length field.
std::vector<uint8_t> reassembled(const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> reply(payload.size() + 1);
  reply[0] = static_cast<uint8_t>(payload.size() & 0xFF);
  std::copy(payload.begin(), payload.end(), reply.begin() + 1);
  return reply;
}

std::vector<can_frame> frames_from(canid_t id, const std::vector<uint8_t>& payload) {
  return segment_message(id, payload);
}

const std::vector<uint8_t> FLOW_CONTROL = {0x30, 0x00, 0x00, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
const std::vector<uint8_t> NO_FLOW_CONTROL = {};

struct exchange_case {
  const char* name;
  int mode;
  int kind;
  std::vector<scripted_frame> script;
  int result;
  std::vector<uint8_t> reply;  // the reply_len bytes expected at the start of the buffer
  canid_t flow_control_id;     // 0: no flow control may be sent
  std::vector<std::string> lines;  // texts expected on standard output
  size_t failed_reply_len = 0;     // reply length left by a -1
};

std::vector<scripted_frame> late(int delay_ms, const can_frame& frame) { return {{delay_ms, frame}}; }

std::vector<exchange_case> exchange_cases() {
  const std::vector<uint8_t> single = {0x06, 0x41, 0x00, 0xBE, 0x3F, 0xA8, 0x13, 0x00};
  const std::vector<uint8_t> negative = {0x03, 0x7F, 0x01, 0x12, 0xAA, 0xAA, 0xAA, 0xAA};
  const std::vector<uint8_t> wrap = counting_payload(125);  // FF + 17 CFs: 21..2F, 20, 21
  const std::vector<uint8_t> longest = counting_payload(4095);
  const std::vector<uint8_t> ten = counting_payload(10);
  std::vector<can_frame> vin = frames_from(0x7E8, vin_payload());

  return {
      {"SingleFrameAsReceived", 1, REQ_KIND_LIVE, at_once({make_frame(0x7E8, single)}), 0, single, 0,
       {"response : \n[ 06 ] [ 41 ] [ 00 ] [ be ] [ 3f ] [ a8 ] [ 13 ] [ 00 ] \n\n"}},
      {"VinOn11Bit", 1, REQ_KIND_VEHICLE_INFO, at_once(vin), 0, reassembled(vin_payload()), 0x7E0,
       {" >>>>>>> Total Len: 21 <<<<<<<<\n",
        "---------: response len : 14 copy len : 7 | expected seq : 2 | Total len : 21\n",
        "---------: response len : 21 copy len : 7 | expected seq : 3 | Total len : 21\n"}},
      {"VinOn29Bit", 2, REQ_KIND_VEHICLE_INFO, at_once(frames_from(ECU_29BIT, vin_payload())), 0,
       reassembled(vin_payload()), 0x18DA10F1 | EFF, {" >>>>>>> Total Len: 21 <<<<<<<<\n"}},
      {"VinFrom7E9FlowControlTo7E1", 1, REQ_KIND_VEHICLE_INFO, at_once(frames_from(0x7E9, vin_payload())),
       0, reassembled(vin_payload()), 0x7E1, {}},
      {"VinFrom7EFFlowControlTo7E7", 1, REQ_KIND_VEHICLE_INFO, at_once(frames_from(0x7EF, vin_payload())),
       0, reassembled(vin_payload()), 0x7E7, {}},
      {"SequenceWrapsAfter15", 1, REQ_KIND_LIVE, at_once(frames_from(0x7E8, wrap)), 0, reassembled(wrap),
       0x7E0, {"expected seq : 18 | Total len : 126\n"}},
      {"WrongSequenceEnds", 1, REQ_KIND_LIVE,
       at_once({vin[0], vin[1], make_frame(0x7E8, {0x23, 1, 2, 3, 4, 5, 6, 7})}), -1, {}, 0x7E0,
       {"OBD2 unexpected sequence: got 0x03, expected 0x02\n"}, 14},
      {"NegativeResponse", 1, REQ_KIND_LIVE, at_once({make_frame(0x7E8, negative)}), -2, negative, 0,
       {"OBD2 Negative Response: SID=0x01, NRC=0x12\n"}},
      {"NegativeResponseShortFrame", 1, REQ_KIND_LIVE, at_once({make_frame(0x7E8, {0x03, 0x7F, 0x04, 0x78})}),
       -2, {0x03, 0x7F, 0x04, 0x78}, 0, {"OBD2 Negative Response: SID=0x04, NRC=0x78\n"}},
      {"NegativeResponseDuringReception", 1, REQ_KIND_LIVE,
       at_once({vin[0], make_frame(0x7E8, negative)}), -2, negative, 0x7E0, {}},
      {"PayloadByte7FInConsecutiveFrameIsData", 1, REQ_KIND_LIVE,
       at_once({make_frame(0x7E8, {0x10, 0x0A, 3, 10, 17, 24, 31, 38}),
                make_frame(0x7E8, {0x21, 0x7F, 0x01, 0x12, 66, 0xAA, 0xAA, 0xAA})}),
       0, {0x0A, 3, 10, 17, 24, 31, 38, 0x7F, 0x01, 0x12, 66}, 0x7E0, {}},
      {"FirstFrameOfLength127", 1, REQ_KIND_LIVE, at_once(frames_from(0x7E8, counting_payload(127))), 0,
       reassembled(counting_payload(127)), 0x7E0, {" >>>>>>> Total Len: 128 <<<<<<<<\n"}},
      {"NegativeResponseAsUnaskedConsecutiveFrame", 1, REQ_KIND_LIVE,
       at_once({make_frame(0x7E8, {0x21, 0x7F, 0x09, 0x31})}), -2, {0x21, 0x7F, 0x09, 0x31}, 0,
       {"OBD2 Negative Response: SID=0x09, NRC=0x31\n"}},
      {"UnaskedConsecutiveFrameIsTheAnswer", 1, REQ_KIND_LIVE, at_once({vin[1]}), 0,
       {vin[1].data, vin[1].data + 8}, 0, {}},
      {"UnaskedFlowControlIsTheAnswer", 1, REQ_KIND_LIVE, at_once({make_frame(0x7E8, {0x30, 0, 0})}), 0,
       {0x30, 0, 0}, 0, {}},
      {"ForeignAndErrorFramesSkipped", 1, REQ_KIND_LIVE,
       at_once({make_frame(0x7E0, single), make_frame(0x7F0, single), make_frame(0x7E8 | EFF | CAN_ERR_FLAG, {}),
                make_frame(CAN_ERR_FLAG | CAN_ERR_TX_TIMEOUT, {0, 0, 0, 0, 0, 0, 0, 0}),
                make_frame(0x7EB, single)}),
       0, single, 0, {}},
      {"Only18DAF110On29Bit", 2, REQ_KIND_LIVE,
       at_once({make_frame(0x18DAF111 | EFF, single), make_frame(0x7E8, single),
                make_frame(ECU_29BIT, negative)}),
       -2, negative, 0, {}},
      {"LiveAnswer150msLateTimesOut", 1, REQ_KIND_LIVE, late(150, make_frame(0x7E8, single)), -1, {}, 0,
       {"Timeout: No CAN frame received\n"}},
      {"DtcAnswer150msLateAccepted", 1, REQ_KIND_DTC_READ, late(150, make_frame(0x7E8, single)), 0, single,
       0, {}},
      {"ModeOutsideBothAcceptsNothing", 3, REQ_KIND_LIVE, at_once({make_frame(ECU_29BIT, single)}), -1, {},
       0, {"Timeout: No CAN frame received\n"}},
      {"Longest4095ByteMessage", 1, REQ_KIND_LIVE, at_once(frames_from(0x7E8, longest)), 0,
       reassembled(longest), 0x7E0, {" >>>>>>> Total Len: 4096 <<<<<<<<\n"}},
      {"ConsecutiveFramePastTotalCut", 1, REQ_KIND_LIVE,
       at_once({make_frame(0x7E8, {0x10, 0x0A, 3, 10, 17, 24, 31, 38}),
                make_frame(0x7E8, {0x21, 45, 52, 59, 66, 77, 88, 99})}),
       0, reassembled(ten), 0x7E0, {"copy len : 4 | expected seq : 2 | Total len : 11\n"}},
      {"FirstFrameClaimingLessThanItCarries", 1, REQ_KIND_LIVE,
       at_once({make_frame(0x7E8, {0x10, 0x02, 0x49, 0x02, 9, 9, 9, 9}), make_frame(0x7E8, {0x21, 1, 2})}), 0,
       {0x02, 0x49, 0x02}, 0x7E0, {" >>>>>>> Total Len: 3 <<<<<<<<\n"}},
      {"DlcAbove8CountsAs8", 1, REQ_KIND_LIVE,
       at_once({[&] { can_frame f = make_frame(0x7E8, single); f.can_dlc = 15; return f; }()}), 0, single, 0,
       {}},
  };
}

void PrintTo(const exchange_case& c, std::ostream* os) { *os << c.name; }

class ExchangeCases : public ExchangeOnPairs, public ::testing::WithParamInterface<exchange_case> {};

TEST_P(ExchangeCases, Outcome) {
  const exchange_case& c = GetParam();
  outcome o = exchange(c.mode, REQUEST_PIDS_SUPPORTED, c.kind, c.script);

  EXPECT_EQ(o.result, c.result);
  if (c.result == -1) {
    EXPECT_EQ(o.reply_len, c.failed_reply_len);
  } else {
    ASSERT_EQ(o.reply_len, c.reply.size());
    EXPECT_EQ(std::vector<uint8_t>(o.reply.begin(), o.reply.begin() + o.reply_len), c.reply);
  }
  for (size_t i = (c.result == -1 ? 0 : c.reply.size()); i < o.reply.size(); ++i)
    ASSERT_EQ(o.reply[i], 0xEE) << "reply buffer written at " << i;
  for (const std::string& line : c.lines) EXPECT_NE(o.out.find(line), std::string::npos) << line << o.out;

  std::vector<can_frame> sent = frames_sent(c.mode);
  ASSERT_GE(sent.size(), 1u);
  canid_t request_id = c.mode == 2 ? (0x18DB33F1 | EFF) : (c.mode == 1 ? 0x7DF : 0x18DB33F1);
  EXPECT_EQ(sent[0].can_id, request_id);
  EXPECT_EQ(sent[0].can_dlc, 8);
  EXPECT_EQ(std::vector<uint8_t>(sent[0].data, sent[0].data + 8), REQUEST_PIDS_SUPPORTED);
  if (c.flow_control_id == 0) {
    EXPECT_EQ(sent.size(), 1u) << "no flow control expected";
  } else {
    ASSERT_EQ(sent.size(), 2u) << "exactly one flow control";
    EXPECT_EQ(sent[1].can_id, c.flow_control_id);
    EXPECT_EQ(sent[1].can_dlc, 8);
    EXPECT_EQ(std::vector<uint8_t>(sent[1].data, sent[1].data + 8), FLOW_CONTROL);
  }
}

INSTANTIATE_TEST_SUITE_P(Exchange, ExchangeCases, ::testing::ValuesIn(exchange_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExchangeOnPairs, RequestLineAndFrameCarryTheRequestBytes) {
  outcome o = exchange(1, {0x02, 0x09, 0x02}, REQ_KIND_LIVE, at_once({make_frame(0x7E8, {0x01, 0x41})}));
  EXPECT_EQ(o.result, 0);
  EXPECT_NE(o.out.find("REQUEST [  2 ] [  9 ] [  2 ] \n"), std::string::npos) << o.out;
  std::vector<can_frame> sent = frames_sent(1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].can_dlc, 3);
  EXPECT_EQ(sent[0].data[1], 0x09);
}

TEST_F(ExchangeOnPairs, InvalidRequestLengthsSendNothing) {
  for (size_t length : {0, 1, 9}) {
    std::vector<uint8_t> request(length, 0x01);
    uint8_t reply[REPLY_BUFFER_SIZE];
    size_t reply_len = 77;
    testing::internal::CaptureStdout();
    EXPECT_EQ(send_obd2_request(1, request.data(), length, reply, &reply_len, REQ_KIND_LIVE), -1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Invalid OBD2 request length: " + std::to_string(length) + " bytes\n");
    EXPECT_EQ(reply_len, 77u) << "left as it was";
  }
  EXPECT_TRUE(frames_sent(1).empty());
}

// The exchange reads the clock when it starts and when a foreign frame meets
// a reception under way; the fake one puts that second reading `g_elapsed_us` later.
long long g_elapsed_us;
long long stepping_clock() {
  static int calls = 0;
  return 1000000 + (calls++ % 2 == 0 ? 0 : g_elapsed_us);
}

TEST_F(ExchangeOnPairs, ForeignFrameDuringReceptionTolerated500ms) {
  const struct {
    long long elapsed_us;
    int result;
    size_t reply_len;
  } cases[] = {{499999, 0, 21}, {500000, -1, 7}};
  std::vector<can_frame> vin = frames_from(0x7E8, vin_payload());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elapsed_us);
    TearDown();
    SetUp();
    g_elapsed_us = c.elapsed_us;
    g_exchange_clock_us = stepping_clock;
    outcome o = exchange(1, REQUEST_PIDS_SUPPORTED, REQ_KIND_LIVE,
                         at_once({vin[0], make_frame(0x7E9, {0x02, 0x41, 0x00}), vin[1], vin[2]}));
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.reply_len, c.reply_len);
  }
}

TEST_F(ExchangeOnPairs, WriteFailureReported) {
  close(can_cfg[0].socket_fd);
  can_cfg[0].socket_fd = -1;
  uint8_t reply[REPLY_BUFFER_SIZE];
  size_t reply_len = 5;
  testing::internal::CaptureStderr();
  EXPECT_EQ(send_obd2_request(1, REQUEST_PIDS_SUPPORTED.data(), 8, reply, &reply_len, REQ_KIND_LIVE), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "CAN write failed: Bad file descriptor\n");
  EXPECT_EQ(reply_len, 5u);
}

TEST_F(ExchangeOnPairs, BusThatGoesAwayEndsTheWait) {
  shutdown(ecu_fd(1), SHUT_WR);
  uint8_t reply[REPLY_BUFFER_SIZE];
  size_t reply_len = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(send_obd2_request(1, REQUEST_PIDS_SUPPORTED.data(), 8, reply, &reply_len, REQ_KIND_DTC_READ), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "CAN read failed: Network is down\n");
}

TEST_F(ExchangeOnPairs, ShortReadIgnored) {
  const char partial[10] = {};
  ASSERT_EQ(send(ecu_fd(1), partial, sizeof partial, 0), 10);
  outcome o = exchange(1, REQUEST_PIDS_SUPPORTED, REQ_KIND_LIVE, at_once({make_frame(0x7E8, {0x01, 0x41})}));
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.reply_len, 2u);
}

TEST(PrepareRequest, FillsWithTheLowByteOfThePadding) {
  g_can_padding = 0x155;
  uint8_t request[8] = {};
  EXPECT_EQ(prepare_request(request, 0x01, 0x03, 0x55), 1);
  EXPECT_EQ(std::vector<uint8_t>(request, request + 8),
            (std::vector<uint8_t>{0x01, 0x03, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}));
  g_can_padding = 0;
  prepare_request(request, 0x02, 0x09, 0x02);
  EXPECT_EQ(std::vector<uint8_t>(request, request + 8),
            (std::vector<uint8_t>{0x02, 0x09, 0x02, 0, 0, 0, 0, 0}));
}

}  // namespace
