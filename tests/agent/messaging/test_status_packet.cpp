#include <gtest/gtest.h>

#include <cstring>

#include "agent/messaging/status_packet.h"

TEST(StatusPacket, NoEcuTextIsCompactAndOrdered) {
  char buf[STATUS_PKT_SIZE];
  ASSERT_EQ(create_pkt_without_data(buf, 1, 0, 1, "NOECU"), 1);
  EXPECT_STREQ(buf, R"({"TYP":1,"CMD":0,"ERROR":1,"DATA":{"msg":"NOECU"}})");
}

TEST(StatusPacket, NullBufferIsRefused) {
  EXPECT_EQ(create_pkt_without_data(nullptr, 1, 0, 0, "ECU"), 0);
}
