/*
 * Ignoring the signal process-wide makes a broken-pipe write return EPIPE.
 */
#include <csignal>

#include "fetchsvc/process_setup.h"

bool PrepareProcess() { return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }
