// Start-up wiring of the layers below core: where the link hands received
// packets, and how the OBD services publish their status words.
#pragma once

// Connects the link's packet receivers (OBD commands to the command intake,
// relay packets to the relay thread's intake) and the status publisher.
// Called once, before the threads start.
void wire_layers();

// Builds the status packet {"TYP":1,"CMD":cmd,"ERROR":error,"DATA":{"msg":word}}
// and publishes it on the reply topic; 1 when both succeeded.
int publish_status_packet(int cmd, int error, const char* word);
