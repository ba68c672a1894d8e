#pragma once
// Structure layout of Cryptoki modules: Windows modules are built with byte-packed structures, elsewhere
// (SoftHSM2 and other POSIX modules) the compiler's native layout is the convention.

#ifdef _WIN32
#define KAVO_PKCS11_PACK_BEGIN _Pragma("pack(push, 1)")
#define KAVO_PKCS11_PACK_END _Pragma("pack(pop)")
#else
#define KAVO_PKCS11_PACK_BEGIN
#define KAVO_PKCS11_PACK_END
#endif

namespace platform {

#ifdef _WIN32
inline constexpr bool pkcs11BytePacked = true;
#else
inline constexpr bool pkcs11BytePacked = false;
#endif

} // namespace platform
