// Family-1 commands handed from the MQTT callback thread (the link has read
// TYP and CMD from the text) to the OBD communication thread.
#pragma once

// Stores the command's TYP and CMD (CMD -1 when the text has none) and moves
// the OBD thread to its command state.
void command_for_can(int typ, int cmd);
// The CMD number of the stored command, logged with its TYP. The OBD thread
// calls it holding obd_state_mutex, together with its store of the next
// state, so that a command arriving meanwhile is neither read half-written
// nor overwritten by that store.
int take_received_cmd();
