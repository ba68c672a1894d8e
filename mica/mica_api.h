#pragma once
// Entry points of the MICA library, resolved by name at run time. Every entry point returns a MICA code,
// unsigned 16-bit, 0 on success.

#include <cstddef>
#include <cstdint>

#include "platform/calling_convention.h"

namespace mica {

inline constexpr char kInitName[] = "MICA_Init";
inline constexpr char kTerminerName[] = "MICA_Terminer";
inline constexpr char kLireVersionName[] = "MICA_LireVersion";
inline constexpr char kControlePresenceCarteVitaleName[] = "MICA_ControlePresenceCarteVitale";
inline constexpr char kSignatureVitaleName[] = "MICA_SignatureVitale";

// Size of the buffer that receives the NUL-terminated version text XX.YY.ZZ.
inline constexpr std::size_t kVersionBufferSize = 16;
// Size of the serial-number buffer: at most 20 characters and the NUL.
inline constexpr std::size_t kSerialBufferSize = 21;

// Card states written by the presence check.
inline constexpr unsigned char kStateDifferentCard = 2;
inline constexpr unsigned char kStateNoCard = 3;
inline constexpr unsigned char kStateUnknownCard = 255;

// `reserved` is always null.
using InitFunction = std::uint16_t(KAVO_STDCALL*)(void* reserved);
using TerminerFunction = std::uint16_t(KAVO_STDCALL*)();
// `version` holds kVersionBufferSize bytes.
using LireVersionFunction = std::uint16_t(KAVO_STDCALL*)(char* version);
// `resource` names the Vitale reader. `serial` is either the NUL-terminated serial number the card must
// have, or an empty zeroed buffer of kSerialBufferSize bytes that receives the serial number of the card
// present. `*state` receives the card state.
using ControlePresenceCarteVitaleFunction = std::uint16_t(KAVO_STDCALL*)(const char* resource, char* serial,
                                                                         unsigned char* state);
// Signs `data` with the Vitale card in `resource`; `*signatureLength` is the size of `signature` on entry
// and the signature's length on return. Resolved but not used by the plug-in.
using SignatureVitaleFunction = std::uint16_t(KAVO_STDCALL*)(const char* resource, const unsigned char* data,
                                                             std::uint32_t dataLength, unsigned char* signature,
                                                             std::uint32_t* signatureLength);

} // namespace mica
