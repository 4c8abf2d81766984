// The process tests drive either build: the Linux programs, or (with POS_WINDOWS_BIN_DIR
// set) the Windows programs under wine, in the prefix WINEPREFIX names, whose server the
// test run started (scripts/wine-prefix.sh). The same cases then hold both to the same bytes.
#pragma once

#include <gtest/gtest.h>

#include <string>

/// True when the service programs are the Windows ones, run under wine.
bool TestingWindowsPrograms();

/// The Windows program for `program` ("periphsvc" -> <POS_WINDOWS_BIN_DIR>/periphsvc.exe).
std::string WindowsProgramPath(const std::string& program);

/// The wine loader that runs a Windows program (POS_WINE, else Debian's wine64).
std::string WineLoader();

/// Makes \\.\COM<number> the pseudo-terminal `device` in the wine prefix, and lists it as a
/// present port of the Ports class (wine's Setup API lists none by itself).
void MapWinePort(int number, const std::string& device);
void UnmapWinePort(int number);

/// Skips a case that wine cannot show; the reason names what wine does differently. The
/// case still runs against the Linux build.
#define SKIP_UNDER_WINE(reason)                                                    \
  do {                                                                             \
    if (TestingWindowsPrograms()) GTEST_SKIP() << "not shown under wine: " << reason; \
  } while (0)
