#include "agent/ground/status_publisher.h"

#include <atomic>

namespace {

std::atomic<status_publisher> s_publisher{nullptr};

}  // namespace

void set_status_publisher(status_publisher publisher) { s_publisher.store(publisher); }

int report_status_word(int cmd, int error, const char* word) {
  status_publisher publisher = s_publisher.load();
  return publisher != nullptr ? publisher(cmd, error, word) : 0;
}
