// How the services below core report a status word to the panel without
// knowing the link: core installs the publisher at start-up (the status
// packet on the reply topic); until one is installed a report fails.
#pragma once

// Publishes {"TYP":1,"CMD":cmd,"ERROR":error,"DATA":{"msg":word}}; 1 when it
// was built and accepted, 0 otherwise.
using status_publisher = int (*)(int cmd, int error, const char* word);

void set_status_publisher(status_publisher publisher);

// Reports through the installed publisher; 0 when none is installed.
int report_status_word(int cmd, int error, const char* word);
