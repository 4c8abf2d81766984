/*
 * Wraps errno as a ResultCode; call it before errno changes.
 */
#include "foundation/result_code.h"

#include <cerrno>

ResultCode LastOsError() { return OsError(errno); }
