/*
 * Holds the constant table of commands, one row per selector from 1 to 31. Each row gives the
 * name, handler, parameter letters, whether the command answers a text, and whether the stored
 * code check runs first. A compile-time check keeps the rows in selector order, so findCommand can
 * index directly instead of searching.
 */
#include "plugin/commands.h"

#include "assertion/commands.h"
#include "certificates/commands.h"
#include "contactless/commands.h"
#include "crypto/commands.h"
#include "mica/commands.h"
#include "plugin/frame_commands.h"
#include "sc/commands.h"
#include "serial/commands.h"
#include "teleservice/commands.h"

#include <array>

namespace {

// The host's name of a command is its handler's name.
#define HANDLER(name) #name, name

// Each row reads selector, name, handler, parameter letters, answers, needs code; HANDLER fills
// the name and handler from one identifier. The array size must equal the row count.
constexpr std::array<Command, 31> kCommands = {{
    {1, HANDLER(LibKavo_SetCodeCPS), "TT", true, false},
    {2, HANDLER(LibKavo_Unused), "", false, false},
    {3, HANDLER(LibKavo_Close), "", true, false},
    {4, HANDLER(LibKavo_MicaVersion), "", true, false},
    {5, HANDLER(LibKavo_ExecuteTeleservice), "T", true, true},
    {6, HANDLER(LibKavo_CheckPinEntered), "", true, true},
    {7, HANDLER(LibKavo_CheckCryptoSession), "", true, true},
    {8, HANDLER(LibKavo_GetParameter), "T", true, false},
    {9, HANDLER(LibKavo_SetParameter), "TT", false, false},
    {10, HANDLER(LibKavo_AssertionCPS), "T", true, true},
    {11, HANDLER(LibKavo_BuildSoap), "T", true, false},
    {12, HANDLER(LibKavo_ListReaders), "", true, false},
    {13, HANDLER(LibKavo_AssignReaders), "TTL", false, false},
    {14, HANDLER(LibKavo_AssertionVitale), "TT", true, false},
    {15, HANDLER(LibKavo_SendSoap), "TT", true, false},
    {16, HANDLER(LibKavo_ReadersInUse), "L", true, false},
    {17, HANDLER(LibKavo_ApiLecCreateSession), "L", true, false},
    {18, HANDLER(LibKavo_ApiLecDestroySession), "L", true, false},
    {19, HANDLER(LibKavo_ApiLecInsertCard), "L", true, false},
    {20, HANDLER(LibKavo_ApiLecReleaseCard), "L", true, false},
    {21, HANDLER(LibKavo_ApiLecControlCPS), "LT", true, false},
    {22, HANDLER(LibKavo_ApiLecReadVitale), "LL", true, false},
    {23, HANDLER(LibKavo_ApiLecReadVitaleIdent), "L", true, false},
    {24, HANDLER(LibKavo_ApiLecDictionary), "LTT", true, false},
    {25, HANDLER(LibKavo_VersionInfo), "", true, false},
    {26, HANDLER(LibKavo_CheckVitale), "T", true, false},
    {27, HANDLER(LibKavo_SignCPS), "TT", true, false},
    {28, HANDLER(LibKavo_CertificateInfo), "T", true, false},
    {29, HANDLER(LibKavo_ListSerialPorts), "", true, false},
    {30, HANDLER(LibKavo_ReadSerialCode), "TLL", true, false},
    {31, HANDLER(LibKavo_ReadContactless), "TL", true, false},
}};

#undef HANDLER

// Row i must carry selector i + 1. For example, index 4 holds selector 5, so a gap or a reordered
// row stops the build.
constexpr bool rowsInSelectorOrder()
{
    for (std::size_t i = 0; i < kCommands.size(); ++i) {
        if (kCommands[i].selector != static_cast<std::int32_t>(i + 1))
            return false;
    }
    return true;
}
static_assert(rowsInSelectorOrder());

} // namespace

// The span views the static table, so it stays valid for the program's life.
std::span<const Command> commandTable() { return kCommands; }

const Command* findCommand(std::int32_t selector)
{
    // For example, selectors 0, -1 and 32 give null, while selector 5 gives the row at index 4.
    if (selector < 1 || selector > static_cast<std::int32_t>(kCommands.size()))
        return nullptr;
    return &kCommands[static_cast<std::size_t>(selector - 1)];
}
