#pragma once
// Calling convention of the entry points of the closed card libraries (reader library, MICA).
// Empty where the system has a single C calling convention.

#ifdef _WIN32
#define KAVO_STDCALL __stdcall
#else
#define KAVO_STDCALL
#endif
