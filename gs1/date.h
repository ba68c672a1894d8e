#pragma once
#include <string>

namespace gs1 {

// A YYMMDD value as DD/MM/CCYY, the century 20 up to YY 49 and 19 above; a value of another length comes
// back unchanged. YY is read like the standard conversion: a value that does not start with a number
// fails with std::invalid_argument "invalid stoi argument".
std::string formatDate(const std::string& value);

} // namespace gs1
