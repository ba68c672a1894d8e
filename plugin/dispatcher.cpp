#include "plugin/dispatcher.h"

#include "crypto/code_check.h"
#include "log/logger.h"
#include "plugin/commands.h"
#include "plugin/exception_frame.h"
#include "plugin/lifecycle.h"

namespace {

// The commands that sign with the card, or report on its session, need a valid stored CPS code.
bool needsCpsCode(std::int32_t selector) { return selector == 5 || selector == 6 || selector == 7 || selector == 10; }

void runSelector(std::int32_t selector, const PaParams& params)
{
    if (selector == -1) {
        lifecycle::initialiseHost();
        return;
    }
    if (selector == -2) {
        lifecycle::shutdown();
        return;
    }
    if (needsCpsCode(selector))
        crypto::requireCode();
    if (CommandHandler handler = findCommand(selector))
        handler(params);
}

} // namespace

void dispatch(std::int32_t selector, PaParams params)
{
    runInExceptionFrame(selector, params, [&] {
        lifecycle::ensureStarted();
        logger::debug("PluginMain selector : {}", selector);
        runSelector(selector, params);
    });
}
