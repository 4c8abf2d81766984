// The process tests drive either build: the Linux programs, or (with POS_WINDOWS_BIN_DIR
// set) the Windows programs under wine, in the prefix WINEPREFIX names, whose server the
// test run started (scripts/wine-prefix.sh). The same cases then hold both to the same bytes;
// the cases wine cannot show are listed, with their reasons, in cmake/wine_tests.cmake.
#pragma once

#include <string>

/// True when the service programs are the Windows ones, run under wine.
bool TestingWindowsPrograms();

/// `linux_text` for the Linux programs, `windows_text` for the Windows ones: for the replies that
/// quote an operating-system error, whose code and text are the platform's own.
std::string ByPlatform(const std::string& linux_text, const std::string& windows_text);

/// The Windows program for `program` ("periphsvc" -> <POS_WINDOWS_BIN_DIR>/periphsvc.exe).
std::string WindowsProgramPath(const std::string& program);

/// The wine loader that runs a Windows program (POS_WINE, else Debian's wine64).
std::string WineLoader();

/// Makes \\.\COM<number> the pseudo-terminal `device` in the wine prefix, and lists it as a
/// present port of the Ports class (wine's Setup API lists none by itself).
void MapWinePort(int number, const std::string& device);
void UnmapWinePort(int number);
