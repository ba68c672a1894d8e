#pragma once
// Marks the one function the plug-in exports.
#ifdef _WIN32
#define KAVO_EXPORT __declspec(dllexport)
#else
#define KAVO_EXPORT __attribute__((visibility("default")))
#endif

// Marks a function a library may export, the link choosing which do (a version script on ELF, a
// module-definition file on Windows, where marking it would export it unconditionally).
#ifdef _WIN32
#define KAVO_EXPORT_CANDIDATE
#else
#define KAVO_EXPORT_CANDIDATE __attribute__((visibility("default")))
#endif
