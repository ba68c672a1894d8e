#pragma once
// The stored CPS code at work on the card: its trial login, the guard of the signing commands and the
// re-creation of the process-wide card session with a newly entered code.

namespace crypto {

class CpsCode;

// Makes sure the card accepts the code, by a login on a short-lived session of its own.
void verify(CpsCode& code);
// Verifies the code, then opens a fresh process-wide session on the automatically chosen reader and logs
// it in when the session is public.
void reestablish(CpsCode& code);
// The guard run before the signing commands, on the process-wide code.
void requireCode();

} // namespace crypto
