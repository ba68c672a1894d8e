#pragma once

namespace mica {

// Ends and initialises MICA again at the plug-in's start-up. Failures are logged only.
void startMica();

} // namespace mica
