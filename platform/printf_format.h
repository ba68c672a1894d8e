#pragma once
// Lets the compiler check the arguments of a printf-like function against its format. On Windows the
// standard library's ANSI printf is used (not the system's), so the checks follow GNU's formats (%zu).

#ifdef _WIN32
#define KAVO_PRINTF_FORMAT(formatIndex, firstArgument) __attribute__((format(gnu_printf, formatIndex, firstArgument)))
#else
#define KAVO_PRINTF_FORMAT(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))
#endif
