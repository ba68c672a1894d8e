#include "crypto/cps_code.h"

#include "utils/time.h"

#include <algorithm>

namespace crypto {

namespace {
std::int64_t systemTicks() { return utils::nowTicks().time_since_epoch().count(); }
} // namespace

CpsCode& CpsCode::instance()
{
    static CpsCode code(systemTicks);
    return code;
}

CpsCode::CpsCode(Clock clock) : clock_(std::move(clock)) {}

CpsCode::~CpsCode() { wipe(); }

void CpsCode::keep(std::string_view fourCharacters)
{
    wipe();
    std::copy_n(fourCharacters.begin(), std::min(fourCharacters.size(), digits_.size()), digits_.begin());
    enteredAt_ = now();
    verified_ = false;
}

void CpsCode::forget()
{
    enteredAt_ = 0;
    verified_ = false;
}

bool CpsCode::present() const
{
    return std::all_of(digits_.begin(), digits_.end(), [](char c) { return c != 0; });
}

bool CpsCode::expired() const { return now() - enteredAt_ > kLifetimeTicks; }

// Written through a volatile pointer so the compiler cannot drop the clearing of memory it sees as dead.
void CpsCode::wipe()
{
    volatile char* bytes = digits_.data();
    for (size_t i = 0; i < digits_.size(); ++i)
        bytes[i] = 0;
}

} // namespace crypto
