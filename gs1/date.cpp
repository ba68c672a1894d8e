/*
 * Turns a six-digit GS1 date YYMMDD into DD/MM/YYYY.
 */
#include "gs1/date.h"

#include "utils/number.h"

namespace gs1 {

std::string formatDate(const std::string& value)
{
    // Any other length is returned unchanged.
    if (value.size() != 6)
        return value;
    const std::string yy = value.substr(0, 2);
    // Years 00 to 49 fall in 20xx, 50 to 99 in 19xx: "250131" gives "31/01/2025".
    const std::string century = utils::parseInt(yy) <= 49 ? "20" : "19";
    return value.substr(4, 2) + "/" + value.substr(2, 2) + "/" + century + yy;
}

} // namespace gs1
