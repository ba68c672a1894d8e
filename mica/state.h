#pragma once
// The MICA layer's piece of the process-wide state (core/process.h): MICA's entry points as one table,
// and the library they come from. A test installs a table of its own with installMicaTable().

#include "mica/mica_api.h"
#include "platform/dynamic_library.h"

namespace mica {

struct MicaTable {
    InitFunction init = nullptr;
    TerminerFunction terminer = nullptr;
    LireVersionFunction lireVersion = nullptr;
    ControlePresenceCarteVitaleFunction controlePresenceCarteVitale = nullptr;
    SignatureVitaleFunction signatureVitale = nullptr; // resolved, never called
};

struct MicaState {
    MicaTable table;
    bool bound = false; // the table was loaded or installed: no further search
    platform::DynamicLibrary library;
};

MicaState& micaState();

// A table of the caller's instead of the library's (tests); missing entries answer kNotAvailable.
void installMicaTable(const MicaTable& table);

} // namespace mica
