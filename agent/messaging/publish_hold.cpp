#include "agent/messaging/publish_hold.h"

#include <cstdio>
#include <cstring>

namespace {

struct held_publish {
  int topic_index;
  char text[HELD_PUBLISH_SIZE];
};

held_publish s_held[HELD_PUBLISH_SLOTS];
int s_first = 0;  // slot of the oldest held text
int s_count = 0;
bool s_open = true;

}  // namespace

bool publish_hold_open() { return s_open; }

int held_publish_count() { return s_count; }

int hold_publish(int topic_index, const char* text) {
  size_t length = strnlen(text, HELD_PUBLISH_SIZE);
  if (length >= HELD_PUBLISH_SIZE) return 0;
  if (s_count == HELD_PUBLISH_SLOTS) {
    printf("INTR_MQTT_INFO : Link not up yet, oldest held message dropped [%s]\n",
           s_held[s_first].text);
    s_first = (s_first + 1) % HELD_PUBLISH_SLOTS;
    --s_count;
  }
  held_publish& slot = s_held[(s_first + s_count) % HELD_PUBLISH_SLOTS];
  slot.topic_index = topic_index;
  memcpy(slot.text, text, length + 1);
  ++s_count;
  printf("INTR_MQTT_INFO : Link not up yet, held [%s]\n", text);
  return 1;
}

void release_held_publishes(int (*send)(int topic_index, const char* text)) {
  s_open = false;
  while (s_count > 0) {
    const held_publish& slot = s_held[s_first];
    send(slot.topic_index, slot.text);
    s_first = (s_first + 1) % HELD_PUBLISH_SLOTS;
    --s_count;
  }
  s_first = 0;
}

void reopen_publish_hold() {
  s_open = true;
  s_first = 0;
  s_count = 0;
}
