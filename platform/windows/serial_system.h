#pragma once
// The Windows calls of the serial port (platform/serial_system.h).

#include "platform/serial_system.h"

#include <windows.h>

namespace platform {

struct SerialSystem {
    decltype(&CreateFileW) createFile;
    decltype(&SetupComm) setupComm;
    decltype(&GetCommState) getCommState;
    decltype(&SetCommState) setCommState;
    decltype(&SetCommTimeouts) setCommTimeouts;
    decltype(&PurgeComm) purgeComm;
    decltype(&ReadFile) readFile;
    decltype(&CloseHandle) closeHandle;
};

} // namespace platform
