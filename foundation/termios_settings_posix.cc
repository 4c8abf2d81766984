/*
 * Turns line settings into termios flags and back, using one table for rates, one for sizes and a
 * pair of parity functions that mirror each other. ApplyLineSettings finds rate and size before it
 * writes, so a refusal leaves the record unchanged. MakeRawLine has to come before it: cfmakeraw
 * sets 8 data bits and clears parity and would undo the settings.
 */
#include <cerrno>

#include "foundation/termios_settings.h"

namespace {

struct SpeedEntry {
  std::uint32_t baud;
  speed_t speed;
};

// A speed constant need not equal its rate as a number, so both directions search this table. The
// match is exact: 14400 has no entry and is refused.
constexpr SpeedEntry kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

struct SizeEntry {
  std::uint8_t bits;
  tcflag_t flag;
};

constexpr SizeEntry kSizes[] = {{5, CS5}, {6, CS6}, {7, CS7}, {8, CS8}};

// Cleared as a group, so that going from mark to even parity leaves no CMSPAR or PARODD behind.
constexpr tcflag_t kParityFlags = PARENB | PARODD | CMSPAR;

tcflag_t ParityFlags(Parity parity) {
  switch (parity) {
    case Parity::kNone: return 0;
    case Parity::kOdd: return PARENB | PARODD;
    case Parity::kEven: return PARENB;
    // With CMSPAR the parity bit is fixed: PARODD makes it 1 (mark), else 0 (space).
    case Parity::kMark: return PARENB | CMSPAR | PARODD;
    case Parity::kSpace: return PARENB | CMSPAR;
  }
  return 0;
}

// PARENB decides first, as the other two bits mean nothing without it. PARENB with CMSPAR but no
// PARODD gives kSpace.
Parity ParityOf(tcflag_t cflag) {
  if (!(cflag & PARENB)) return Parity::kNone;
  const bool odd = (cflag & PARODD) != 0;
  if (cflag & CMSPAR) return odd ? Parity::kMark : Parity::kSpace;
  return odd ? Parity::kOdd : Parity::kEven;
}

}  // namespace

bool BaudToSpeed(std::uint32_t baud, speed_t* speed) {
  for (const SpeedEntry& e : kSpeeds) {
    if (e.baud == baud) {
      *speed = e.speed;
      return true;
    }
  }
  return false;
}

std::uint32_t SpeedToBaud(speed_t speed) {
  for (const SpeedEntry& e : kSpeeds) {
    if (e.speed == speed) return e.baud;
  }
  return 0;
}

ResultCode ApplyLineSettings(const LineSettings& settings, termios* t) {
  speed_t speed;
  if (!BaudToSpeed(settings.baud, &speed)) return OsError(EINVAL);
  const SizeEntry* size = nullptr;  // CS5 is 0, so the entry itself tells "found"
  for (const SizeEntry& e : kSizes) {
    if (e.bits == settings.data_bits) size = &e;
  }
  if (!size) return OsError(EINVAL);

  cfsetispeed(t, speed);
  cfsetospeed(t, speed);
  // The old bits must go before the new ones are set: on Linux CS6 | CS7 equals CS8, so going from
  // 7 to 6 bits by OR alone would give 8.
  t->c_cflag = (t->c_cflag & ~(CSIZE | kParityFlags | CSTOPB | CRTSCTS)) | size->flag |
               ParityFlags(settings.parity);
  // termios has one "more than one stop bit" flag: with 5 data bits it gives 1.5.
  if (settings.stop_bits != StopBits::kOne) t->c_cflag |= CSTOPB;
  if (settings.rts_cts) t->c_cflag |= CRTSCTS;
  t->c_cflag |= CLOCAL | CREAD;

  // IXANY is cleared and not set again, so with flow control on only XON resumes output.
  t->c_iflag &= ~(INPCK | IXON | IXOFF | IXANY);
  if (settings.parity_check) t->c_iflag |= INPCK;
  if (settings.xon_xoff) t->c_iflag |= IXON | IXOFF;
  return kSuccess;
}

void ReadLineSettings(const termios& t, LineSettings* settings) {
  // The output rate stands for both, since ApplyLineSettings sets them alike. A rate outside the
  // table reads as 0.
  settings->baud = SpeedToBaud(cfgetospeed(&t));
  settings->data_bits = 8;
  for (const SizeEntry& e : kSizes) {
    if ((t.c_cflag & CSIZE) == e.flag) settings->data_bits = e.bits;
  }
  settings->parity = ParityOf(t.c_cflag);
  if (!(t.c_cflag & CSTOPB)) {
    settings->stop_bits = StopBits::kOne;
  } else {
    // Needs data_bits decoded above. CSTOPB with 5 bits reads as 1.5 and with 6 to 8 as 2,
    // whichever was asked for.
    settings->stop_bits = settings->data_bits == 5 ? StopBits::kOnePointFive : StopBits::kTwo;
  }
  settings->parity_check = (t.c_iflag & INPCK) != 0;
  settings->rts_cts = (t.c_cflag & CRTSCTS) != 0;
  // Flow control in one direction only reads as off.
  settings->xon_xoff = (t.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF);
}

void MakeRawLine(termios* t) {
  cfmakeraw(t);
  t->c_cflag |= CLOCAL | CREAD;
  // The fd is non-blocking and waits happen in poll(2). VMIN 1 makes an empty read fail
  // with EAGAIN, so a read of 0 bytes means the line hung up.
  t->c_cc[VMIN] = 1;
  t->c_cc[VTIME] = 0;
}
