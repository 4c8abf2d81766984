/*
 * Reduces the outcome of the foundation's TCP start-up to a flag.
 */
#include "fetchsvc/process_setup.h"
#include "foundation/tcp_stream.h"

bool PrepareProcess() { return StartTcp().ok(); }
