// The error status packet a command ends with ("NORES", "COMER", ...).
#pragma once

// Builds the packet {"TYP":1,"CMD":cmd,"ERROR":1,"DATA":{"msg":word}} and
// publishes it; 0 when either failed, after printing "OBD2_ERROR : Error
// while creating error packet." or `publish_failed_text`.
int publish_error_reply(int cmd, const char* word, const char* publish_failed_text);
