#include "plugin/commands.h"

#include <array>
#include <cstddef>

namespace {

// Indexed by selector; 0 and 2 are no commands.
constexpr std::array<CommandHandler, 32> kCommands = {
    nullptr,                        // 0
    LibKavo_SetCodeCPS,             // 1
    nullptr,                        // 2
    LibKavo_Close,                  // 3
    LibKavo_MicaVersion,            // 4
    LibKavo_ExecuteTeleservice,     // 5
    LibKavo_CheckPinEntered,        // 6
    LibKavo_CheckCryptoSession,     // 7
    LibKavo_GetParameter,           // 8
    LibKavo_SetParameter,           // 9
    LibKavo_AssertionCPS,           // 10
    LibKavo_BuildSoap,              // 11
    LibKavo_ListReaders,            // 12
    LibKavo_AssignReaders,          // 13
    LibKavo_AssertionVitale,        // 14
    LibKavo_SendSoap,               // 15
    LibKavo_ReadersInUse,           // 16
    LibKavo_ApiLecCreateSession,    // 17
    LibKavo_ApiLecDestroySession,   // 18
    LibKavo_ApiLecInsertCard,       // 19
    LibKavo_ApiLecReleaseCard,      // 20
    LibKavo_ApiLecControlCPS,       // 21
    LibKavo_ApiLecReadVitale,       // 22
    LibKavo_ApiLecReadVitaleIdent,  // 23
    LibKavo_ApiLecDictionary,       // 24
    LibKavo_VersionInfo,            // 25
    LibKavo_CheckVitale,            // 26
    LibKavo_SignCPS,                // 27
    LibKavo_CertificateInfo,        // 28
    LibKavo_ListSerialPorts,        // 29
    LibKavo_ReadSerialCode,         // 30
    LibKavo_ReadContactless,        // 31
};

} // namespace

CommandHandler findCommand(std::int32_t selector)
{
    if (selector < 0 || selector >= static_cast<std::int32_t>(kCommands.size()))
        return nullptr;
    return kCommands[static_cast<std::size_t>(selector)];
}
