#pragma once
// Marks the one function the plug-in exports.
#ifdef _WIN32
#define KAVO_EXPORT __declspec(dllexport)
#else
#define KAVO_EXPORT __attribute__((visibility("default")))
#endif
