#include <winsock2.h>

#include "fetchsvc/process_setup.h"

bool PrepareProcess() {
  WSADATA data;
  return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}
