// Test helper of the Windows build: holds the file POS_HELD_FILE names open as a producer
// that still writes it does (no sharing) until its standard input closes, so dbfeeder.exe
// meets the sharing violation. Writes "held" once the file is open.
#include <windows.h>

#include <cstdlib>

int main() {
  const char* path = std::getenv("POS_HELD_FILE");
  if (path == nullptr) return 2;
  HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  // Straight to the handle: the C runtime's text mode would add a carriage return.
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "held\r\n", 6, &written, nullptr);
  char byte;
  DWORD got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &got, nullptr) && got > 0) {
  }
  CloseHandle(file);
  return 0;
}
