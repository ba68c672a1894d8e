#pragma once
// Everything the plug-in keeps from one host call to the next, in one holder: made on first use and
// never destroyed. The plug-in's own unload must not run the card libraries' code (the loader would run
// inside the plug-in's finalisation, and Windows forbids freeing a library while detaching one);
// selector -2 and command 3 release what must be released (plugin/lifecycle). Each layer reaches its
// piece through its own functions; this list is the only owner. Tests start afresh with resetProcess().
//
// The host runs one command at a time: the pieces are plain data, without locks.

#include "core/host_abi.h"
#include "core/reader_assignment.h"
#include "core/seams.h"
#include "core/slot.h"
#include "platform/file_writes.h"
#include "platform/serial_system.h"
#include "utils/json/json.h"

#include <memory>
#include <string>

// clang-format off
namespace logger { struct LoggerState; }
namespace sc { struct ReaderState; }
namespace crypto { struct CardState; }
namespace mica { struct MicaState; }
namespace transport { struct TransportState; }
namespace assertion { struct AssertionState; }
namespace platform { class OnceGate; }
// clang-format on

namespace core {

inline std::shared_ptr<platform::FileWrites> systemFileWrites()
{
    return std::make_shared<platform::FileWrites>(platform::FileWrites::system());
}

struct Process {
    Slot<platform::OnceGate> startup;      // the one-time start-up, retried after a failure
    host::Callback hostCallback = nullptr; // captured at -1 and -200
    Seams seams;                           // clock, identifiers, environment, HTTP
    Slot<logger::LoggerState> log;         // the logger's configuration
    utils::json::JsonValue parameters;     // the host's run-time parameters
    std::string caFilePath;                // fixed at start-up
    ReaderAssignment readers;              // the Vitale and CPS resources
    Slot<sc::ReaderState> readerLibrary;   // the reader library's table and sessions
    Slot<crypto::CardState> card;          // the card library, the card session, the stored CPS code
    Slot<mica::MicaState> mica;            // MICA's table and library
    Slot<transport::TransportState> transport; // the SOAP client and its handle
    Slot<assertion::AssertionState> assertion; // the card certificate last decoded
    // The system calls every serial port makes; tests make one fail.
    std::shared_ptr<platform::SerialSystem> serialCalls = platform::systemSerialCalls();
    // The calls of every file the plug-in writes (its log, the CA chain, dump files); tests make one fail.
    std::shared_ptr<platform::FileWrites> fileWrites = systemFileWrites();
};

Process& process();

// Tests only: every piece back to its state at load (the card session and libraries are released).
void resetProcess();

} // namespace core
