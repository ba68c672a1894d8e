/*
 * Reaches the transport's share of the process state and hands its client the installed CA chain
 * check and the CA path, read from UTF-8, at each set-up.
 */
#include "transport/state.h"

#include "core/paths.h"
#include "core/process.h"
#include "utils/file.h"

namespace transport {

TransportState& transportState() { return core::process().transport.get(); }

void installCaChainCheck(CaChainCheck check) { transportState().caChainCheck = std::move(check); }

void setUpClient()
{
    TransportState& state = transportState();
    state.client.setUp(state.caChainCheck, utils::pathFromUtf8(paths::caFilePath()));
}

void destroyClientHandle()
{
    // find may give null, and then command 3 does nothing: there is no client whose handle could
    // be dropped.
    if (TransportState* state = core::process().transport.find())
        state->client.destroyHandle();
}

} // namespace transport
