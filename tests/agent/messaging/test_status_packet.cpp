/*
 * Checks the status text built by create_pkt_without_data against exact strings, then its edges: a
 * null buffer, a text too long and the longest that fits. A return of 1 means the buffer holds the
 * text; 0 means refusal, with a line on stdout that the tests capture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "agent/messaging/status_packet.h"
#include "stdout_capture.h"

namespace {

TEST(StatusPacket, TextIsCompactAndOrdered) {
  struct packet_case {
    int cmd, error;
    const char* msg;
    const char* text;
  };
  const packet_case cases[] = {
      {0, 1, "NOECU", R"({"TYP":1,"CMD":0,"ERROR":1,"DATA":{"msg":"NOECU"}})"},
      {0, 0, "ECU", R"({"TYP":1,"CMD":0,"ERROR":0,"DATA":{"msg":"ECU"}})"},
      {4, 0, "DTC_CLEARED", R"({"TYP":1,"CMD":4,"ERROR":0,"DATA":{"msg":"DTC_CLEARED"}})"},
      {2, 1, "NORES", R"({"TYP":1,"CMD":2,"ERROR":1,"DATA":{"msg":"NORES"}})"},
      {0, 0, "a\"b", R"({"TYP":1,"CMD":0,"ERROR":0,"DATA":{"msg":"a\"b"}})"},
  };
  for (const packet_case& c : cases) {
    char buf[STATUS_PKT_SIZE];
    // A fatal assert, since buf is uninitialised and must not be read as a string if the call
    // refuses.
    ASSERT_EQ(create_pkt_without_data(buf, 1, c.cmd, c.error, c.msg), 1) << c.msg;
    EXPECT_STREQ(buf, c.text);
  }
}

TEST(StatusPacket, NullBufferIsRefused) {
  stdout_capture out;
  int result = create_pkt_without_data(nullptr, 1, 0, 0, "ECU");
  // finish() comes before the check of result, so a failure message is not swallowed by the
  // capture.
  EXPECT_EQ(out.finish(), "OBD2_ERROR: Output buffer is NULL\n");
  EXPECT_EQ(result, 0);
}

TEST(StatusPacket, TextLongerThanTheBufferLeavesItUnchanged) {
  char buf[STATUS_PKT_SIZE];
  memset(buf, 'z', sizeof buf);
  std::string word(STATUS_PKT_SIZE, 'W');
  stdout_capture out;
  int result = create_pkt_without_data(buf, 1, 0, 0, word.c_str());
  EXPECT_EQ(out.finish(), "OBD2_ERROR: Failed to print JSON string\n");
  EXPECT_EQ(result, 0);
  // Every byte is checked, so even a partial text or a lone terminator would show.
  for (char c : buf) ASSERT_EQ(c, 'z');
}

TEST(StatusPacket, LongestWordThatFitsIsWhole) {
  char buf[STATUS_PKT_SIZE];
  ASSERT_EQ(create_pkt_without_data(buf, 1, 0, 0, ""), 1);
  size_t envelope = strlen(buf);
  // One byte is kept for the terminator. 'W' needs no JSON escape, so each adds exactly one byte
  // to the measured envelope.
  std::string word(STATUS_PKT_SIZE - 1 - envelope, 'W');
  ASSERT_EQ(create_pkt_without_data(buf, 1, 0, 0, word.c_str()), 1);
  EXPECT_EQ(strlen(buf), STATUS_PKT_SIZE - 1);
  ASSERT_EQ(create_pkt_without_data(buf, 1, 0, 0, (word + "W").c_str()), 0);
}

}  // namespace
