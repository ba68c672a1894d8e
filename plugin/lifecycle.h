#pragma once
// Start-up, run once per process by the first call, and the shutdown of selector -2.

namespace lifecycle {

// Runs the start-up sequence unless it already ran successfully; a failed run is retried by the next call.
void ensureStarted();
void runStartup();

// Selector -1, after start-up: the HTTP library's global initialisation.
void initialiseHost();
// Selector -2.
void shutdown();

} // namespace lifecycle
