#pragma once
// Ports on 127.0.0.1 for the servers the tests start: chosen free by the system at run time (several
// suites run at once on one machine), and a check that one accepts connections.

namespace testing_support {

// A port nothing listens on now, chosen by the system, and never the same twice in a process.
int freePort();
// Whether something accepts connections on the port.
bool accepts(int port);

} // namespace testing_support
