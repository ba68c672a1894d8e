/*
 * Converts a borrowed ASN1_TIME into calendar fields and into ISO 8601 UTC text. A null handle or
 * a time OpenSSL cannot read throws.
 */
#include "sslpp/src/asn1_time.h"

#include <fmt/format.h>

#include <stdexcept>

namespace sslpp {

Asn1Time Asn1Time::borrow(const ASN1_TIME* time) { return Asn1Time({const_cast<ASN1_TIME*>(time), false}); }

std::tm Asn1Time::calendar() const
{
    std::tm fields{};
    if (!handle_ || ASN1_TIME_to_tm(handle_.get(), &fields) != 1)
        throw std::runtime_error("Failed convert ASN1 time");
    return fields;
}

std::string Asn1Time::text() const
{
    const std::tm fields = calendar();
    // tm_year counts from 1900 and tm_mon counts from 0. For example, tm_year 124 and tm_mon 2
    // print as 2024-03.
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", fields.tm_year + 1900, fields.tm_mon + 1,
                       fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
}

} // namespace sslpp
