#pragma once
// The command handlers, one per selector; each answers through the host operations.

#include "plugin/pa_params.h"

#include <cstdint>
#include <span>
#include <string_view>

using CommandHandler = void (*)(PaParams);

// One row per selector from 1. The host exposes each command under its name with the declared
// parameters (manifest.json is written from these rows) and passes exactly those parameters.
struct Command {
    std::int32_t selector;
    std::string_view name;
    CommandHandler handler;
    std::string_view parameters; // one letter per parameter: T a text, L a 32-bit integer
    bool answers;                // answers a text (else the result is left untouched)
    bool needsCpsCode;           // runs the stored CPS code's check first
};

std::span<const Command> commandTable();
// The row of a selector, or null for a selector that is no command.
const Command* findCommand(std::int32_t selector);

// Selector 2 is no command; the host still needs a name for its slot.
void LibKavo_Unused(PaParams params);                 // 2

void LibKavo_SetCodeCPS(PaParams params);             // 1
void LibKavo_Close(PaParams params);                  // 3
void LibKavo_MicaVersion(PaParams params);            // 4
void LibKavo_ExecuteTeleservice(PaParams params);     // 5
void LibKavo_CheckPinEntered(PaParams params);        // 6
void LibKavo_CheckCryptoSession(PaParams params);     // 7
void LibKavo_GetParameter(PaParams params);           // 8
void LibKavo_SetParameter(PaParams params);           // 9
void LibKavo_AssertionCPS(PaParams params);           // 10
void LibKavo_BuildSoap(PaParams params);              // 11
void LibKavo_ListReaders(PaParams params);            // 12
void LibKavo_AssignReaders(PaParams params);          // 13
void LibKavo_AssertionVitale(PaParams params);        // 14
void LibKavo_SendSoap(PaParams params);               // 15
void LibKavo_ReadersInUse(PaParams params);           // 16
void LibKavo_ApiLecCreateSession(PaParams params);    // 17
void LibKavo_ApiLecDestroySession(PaParams params);   // 18
void LibKavo_ApiLecInsertCard(PaParams params);       // 19
void LibKavo_ApiLecReleaseCard(PaParams params);      // 20
void LibKavo_ApiLecControlCPS(PaParams params);       // 21
void LibKavo_ApiLecReadVitale(PaParams params);       // 22
void LibKavo_ApiLecReadVitaleIdent(PaParams params);  // 23
void LibKavo_ApiLecDictionary(PaParams params);       // 24
void LibKavo_VersionInfo(PaParams params);            // 25
void LibKavo_CheckVitale(PaParams params);            // 26
void LibKavo_SignCPS(PaParams params);                // 27
void LibKavo_CertificateInfo(PaParams params);        // 28
void LibKavo_ListSerialPorts(PaParams params);        // 29
void LibKavo_ReadSerialCode(PaParams params);         // 30
void LibKavo_ReadContactless(PaParams params);        // 31
