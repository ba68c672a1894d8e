#pragma once
// Calling convention of the host's entry point and callback and of the closed card libraries' entry
// points (reader library, MICA). Empty where the system has a single C calling convention.

#ifdef _WIN32
#define KAVO_STDCALL __stdcall
#else
#define KAVO_STDCALL
#endif
