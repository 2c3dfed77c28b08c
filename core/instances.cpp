// Both static instances live in this one translation unit: C++ constructs them
// in the order of definition and destroys them in reverse, so the transport
// exists before the core hands it the logger and outlives the core.
#include "core/orvanlink.h"
#include "transport/serial.h"

CSerial clsSerial_Host;
COrvanlink clsOrvanlink;
