#pragma once
// The reader commands: the readers and their assignment, the reader library's sessions and cards.

#include "core/pa_params.h"

void LibKavo_ListReaders(PaParams params);           // 12
void LibKavo_AssignReaders(PaParams params);         // 13
void LibKavo_ReadersInUse(PaParams params);          // 16
void LibKavo_ApiLecCreateSession(PaParams params);   // 17
void LibKavo_ApiLecDestroySession(PaParams params);  // 18
void LibKavo_ApiLecInsertCard(PaParams params);      // 19
void LibKavo_ApiLecReleaseCard(PaParams params);     // 20
void LibKavo_ApiLecReadVitale(PaParams params);      // 22
void LibKavo_ApiLecReadVitaleIdent(PaParams params); // 23
void LibKavo_ApiLecDictionary(PaParams params);      // 24
