// Translation between LineSettings and a termios record, apart from any device, so the
// exact settings a real port receives can be checked without one.
#pragma once

#include <termios.h>

#include "foundation/result_code.h"
#include "foundation/serial_port.h"

/// The termios speed constant for `baud`, or false when the rate has none.
[[nodiscard]] bool BaudToSpeed(std::uint32_t baud, speed_t* speed);
/// The rate of a termios speed constant; 0 for one this table lacks.
[[nodiscard]] std::uint32_t SpeedToBaud(speed_t speed);

/// Writes baud rate, data bits, parity, stop bits, parity checking and flow control into
/// `t` and keeps its other fields. EINVAL (0x10016) for a rate or size termios lacks.
[[nodiscard]] ResultCode ApplyLineSettings(const LineSettings& settings, termios* t);

/// The same fields read back from `t`; the modem lines (DTR, RTS) are left as they are.
void ReadLineSettings(const termios& t, LineSettings* settings);

/// Raw byte transport: no echo, no line editing, no signals, no translation of CR or LF,
/// the receiver on, modem control lines ignored; on a non-blocking fd an empty read fails
/// with EAGAIN and a read of 0 bytes means a hang-up.
void MakeRawLine(termios* t);
