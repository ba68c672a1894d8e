#pragma once

namespace platform {

// Whether the process's standard error is a terminal (a console on Windows), where a line can be written
// over; not when it goes to a file or a pipe.
bool standardErrorIsTerminal();

} // namespace platform
