#include "plugin/dispatcher.h"

#include "crypto/card_access.h"
#include "log/logger.h"
#include "plugin/commands.h"
#include "plugin/exception_frame.h"
#include "plugin/lifecycle.h"

namespace {

void runSelector(std::int32_t selector, PaParams params)
{
    if (selector == -1) {
        lifecycle::initialiseHost();
        return;
    }
    if (selector == -2) {
        lifecycle::shutdown();
        return;
    }
    const Command* command = findCommand(selector);
    if (!command)
        return;
    if (command->needsCpsCode)
        crypto::card().requireCode();
    params.count = static_cast<int>(command->parameters.size());
    command->handler(params);
}

} // namespace

void dispatch(std::int32_t selector, PaParams params)
{
    // The log is open for this call's lines only: between calls a reader, a delete or a rename works.
    const logger::HeldOpen log;
    runInExceptionFrame(selector, params, [&] {
        lifecycle::ensureStarted();
        logger::debug("PluginMain selector : {}", selector);
        runSelector(selector, params);
    });
}
