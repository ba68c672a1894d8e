#pragma once
// Start-up, run once per process by the first call, and every teardown: selector -2 and command 3.

namespace lifecycle {

// Runs the start-up sequence unless it already ran successfully; a failed run is retried by the next call.
void ensureStarted();
void runStartup();

// Selector -1, after start-up: the HTTP library's global initialisation.
void initialiseHost();
// Selector -2: ends MICA, releases the HTTP library, drops the card session, silences the logger.
void shutdown();
// Command 3: drops the card session, ends MICA (its internal error fails the command) and destroys the
// HTTP client handle.
void close();

} // namespace lifecycle
