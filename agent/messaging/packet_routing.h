// Routing of received packets by family (TYP). An OBD command goes up with
// its TYP and CMD, read here once; a relay packet goes up as its text, which
// the relay thread reads. Core registers both receivers at start-up; until
// then a routed packet goes nowhere.
#pragma once

struct packet_receivers {
  void (*obd_command)(int typ, int cmd);   // TYP 1, on the MQTT callback thread
  void (*relay_packet)(const char* text);  // TYP 2, on the MQTT callback thread
};

// Called before the link thread starts.
void set_packet_receivers(const packet_receivers& receivers);

// Routes one received command text by its TYP.
void handle_incoming_packet(const char* text);

// The integer after the first "CMD" key of the text and a run of colons and
// spaces, white space before the digits skipped, as the scanf pattern
// "\"CMD\"%*[: ]%d" reads it; -1 when there is none. Out-of-range numbers
// saturate instead of overflowing.
int command_number(const char* text);
