#pragma once
// The reader library's Lec_ functions as the plug-in imports them.
//
// Conventions shared by every function:
// - The result is the library's return code, an unsigned 16-bit value: 0 is success, 104 means the call
//   delivered its data with a warning, anything else is a failure. Codes are unsigned so that the
//   library's -1 reads 65535, as the answers show it.
// - The last argument receives the library's error code (0 on success); it may be null.
// - `configDir` is the library's configuration folder, a NUL-terminated narrow path ending with its
//   separator.
// - Fixed-width character fields (civility, holder name, validity date, application id) are written with
//   exactly their width, blank-padded and without a terminating NUL.
// - Buffers come with an in/out length: in, the buffer's size in bytes; out, the number of bytes written.
//   Returned texts are not NUL-terminated: the length tells where they end. When the data does not fit,
//   nothing is written to the buffer, the length receives the size needed and a failure is returned.

#include <cstddef>
#include <cstdint>

#include "platform/calling_convention.h"

namespace sc::apilec {

inline constexpr std::uint16_t kSuccess = 0;
inline constexpr std::uint16_t kWarning = 104;

// Card kinds of the reader sessions.
inline constexpr int kCardCps = 0;
inline constexpr int kCardVitale = 1;

// Reader type codes of Lec_ListeLecteurs records.
inline constexpr std::uint16_t kReaderTypeVitale = 1;
inline constexpr std::uint16_t kReaderTypeCps = 2;

inline constexpr std::size_t kReaderNameSize = 264;
inline constexpr std::size_t kReaderRecordSize = 266;
inline constexpr std::size_t kInitOutputSize = 256;
inline constexpr std::size_t kCivilityLength = 2;
inline constexpr std::size_t kHolderNameLength = 27;
inline constexpr std::size_t kValidityDateLength = 8;
inline constexpr std::size_t kAppIdLength = 10;

// Buffer sizes the plug-in hands to the reading and look-up functions.
inline constexpr std::uint32_t kVitaleReadSize = 100000;
inline constexpr std::uint32_t kVitaleIdentificationSize = 8000;
inline constexpr std::uint32_t kDictionaryLabelSize = 128;
inline constexpr std::uint32_t kInformationSize = 640;

// One reader listed by Lec_ListeLecteurs: NUL-terminated name, then its type code.
struct ReaderRecord {
    char name[kReaderNameSize];
    std::uint16_t type;
};
static_assert(sizeof(ReaderRecord) == kReaderRecordSize);
static_assert(offsetof(ReaderRecord, type) == kReaderNameSize);

} // namespace sc::apilec

extern "C" {

// Binds the Vitale and CPS reader resources (PC/SC reader names or the GALSS names "Vitale" and "CPS").
// `output` must hold kInitOutputSize bytes; the library may write a NUL-terminated text there.
std::uint16_t KAVO_STDCALL Lec_InitLecteurs(const char* configDir, const char* vitaleResource, const char* cpsResource,
                                            char* output, std::uint16_t* error);

// With `records` null: `*count` receives the number of readers. Otherwise `*count` is the number of
// records `records` holds on entry, and the number filled on return. `*total` receives the number of
// readers the library sees.
std::uint16_t KAVO_STDCALL Lec_ListeLecteurs(const char* configDir, sc::apilec::ReaderRecord* records,
                                             std::uint16_t* count, std::uint16_t* total, std::uint16_t* error);

// `readerKind` is the reader family text ("eO SmartCard"); `*session` receives the session number.
std::uint16_t KAVO_STDCALL Lec_OuvertureSessionCPS(const char* configDir, const char* readerKind,
                                                   std::uint16_t* session, std::uint16_t* error);
std::uint16_t KAVO_STDCALL Lec_OuvertureSessionVitale(const char* configDir, const char* readerKind,
                                                      std::uint16_t* session, std::uint16_t* error);
std::uint16_t KAVO_STDCALL Lec_FermetureSessionCPS(std::uint16_t session, std::uint16_t* error);
std::uint16_t KAVO_STDCALL Lec_FermetureSessionVitale(std::uint16_t session, std::uint16_t* error);

// Waits at most `timeout` (the library's unit) for a card. `civility` receives kCivilityLength
// characters, `holderName` kHolderNameLength characters.
std::uint16_t KAVO_STDCALL Lec_IntroductionMstCPS(std::uint16_t session, std::int32_t timeout, char* civility,
                                                  char* holderName, std::uint16_t* cardState, std::uint16_t* error);
std::uint16_t KAVO_STDCALL Lec_IntroductionMstVitale(std::uint16_t session, std::int32_t timeout,
                                                     std::uint16_t* cardState, std::uint16_t* error);

// Waits at most `timeout` for the card to be removed.
std::uint16_t KAVO_STDCALL Lec_RetraitMhtCPS(std::uint16_t session, std::int32_t timeout, std::uint16_t* error);
std::uint16_t KAVO_STDCALL Lec_RetraitMhtVitale(std::uint16_t session, std::int32_t timeout, std::uint16_t* error);

// `cpsSession` is the session number of an open CPS session, or 0 for none.
std::uint16_t KAVO_STDCALL Lec_LectureVitale(std::uint16_t vitaleSession, std::uint16_t cpsSession,
                                             unsigned char* buffer, std::uint32_t* length, std::uint16_t* error);
std::uint16_t KAVO_STDCALL Lec_LectureVitaleDonneesIdentification(std::uint16_t vitaleSession, unsigned char* buffer,
                                                                  std::uint32_t* length, std::uint16_t* error);

// `pin` is NUL-terminated. On success every out field is written: `validityDate` kValidityDateLength
// characters (YYYYMMDD), `appId` kAppIdLength characters, `cardType` and `presentPinCode` one digit
// character each, `category` one character ('8' for a test card). On failure only `presentPinCode` may
// be written.
std::uint16_t KAVO_STDCALL Lec_ControleCPS(std::uint16_t session, const char* pin, char* validityDate, char* appId,
                                           char* cardType, char* presentPinCode, char* category, std::uint16_t* error);

// Looks up the label of entry (`number`, `text1`, `text2`); the label is a text in the system code page.
std::uint16_t KAVO_STDCALL Lec_Dictionnaire(const char* configDir, std::uint16_t number, const char* text1,
                                            const char* text2, char* label, std::uint32_t* length,
                                            std::uint16_t* error);

// The library's information block, an XML text.
std::uint16_t KAVO_STDCALL Lec_InformationsAPI(const char* configDir, char* buffer, std::uint32_t* length,
                                               std::uint16_t* error);

} // extern "C"
