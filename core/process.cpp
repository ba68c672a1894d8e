#include "core/process.h"

#include <new>

namespace core {

namespace {

// Storage that is constructed once and whose destructor never runs.
alignas(Process) unsigned char storage[sizeof(Process)];

} // namespace

Process& process()
{
    static Process* const instance = new (storage) Process();
    return *instance;
}

void resetProcess()
{
    Process& state = process();
    // The layers above before the base they use.
    state.assertion.reset();
    state.transport.reset();
    state.mica.reset();
    state.card.reset();
    state.readerLibrary.reset();
    state.log.reset();
    state.startup.reset();
    state.readers = {};
    state.caFilePath.clear();
    state.parameters = {};
    state.seams = {};
    state.hostCallback = nullptr;
    state.serialCalls = platform::systemSerialCalls();
    state.fileWrites = systemFileWrites();
}

} // namespace core
