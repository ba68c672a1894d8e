#include "platform/terminal.h"

#include <windows.h>

namespace platform {

// A console has a mode; a file, a pipe and the NUL device (which _isatty counts as a terminal) have none.
bool standardErrorIsTerminal()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

} // namespace platform
