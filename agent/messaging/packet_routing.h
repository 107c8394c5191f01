// Routing of received packets by family (TYP). An OBD command goes up with
// its TYP and CMD, read here once from the packet's own top-level members; a
// relay packet goes up as its text, which the relay thread reads. Core
// registers both receivers at start-up; until then a routed packet goes
// nowhere.
#pragma once

struct packet_receivers {
  void (*obd_command)(int typ, int cmd);   // TYP 1, on the MQTT callback thread
  void (*relay_packet)(const char* text);  // TYP 2, on the MQTT callback thread
};

// Called before the link thread starts.
void set_packet_receivers(const packet_receivers& receivers);

// Routes one received command text by its TYP. TYP, and for TYP 1 CMD, must
// each be one integer member of the packet's top-level object (any letter
// case, a fraction or a value beyond int refused); a packet that holds one of
// them twice is refused as well, since readers disagree on which one counts.
// A retained packet (the broker kept it from an earlier connection) is acted
// on only when it is the panel's start-up idle command, TYP 1 CMD 11; every
// other one is logged and dropped.
void handle_incoming_packet(const char* text, bool retained = false);
