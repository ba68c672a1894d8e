#pragma once
// The card readers the reader library sees.

#include "sc/api_lec.h"

#include <string>
#include <vector>

namespace sc {

enum class ReaderType { CPX = 0, Vitale = 1, Unknown = 2 };

struct ReaderInfo {
    ReaderType type = ReaderType::Unknown;
    std::string name; // as the library gives it
};

// One record of the library's list: type code 1 is a Vitale reader, 2 a CPS reader, anything else unknown.
ReaderInfo readerInfo(const apilec::ReaderRecord& record);

// "CPX", "Vitale" or "Unknown".
const char* typeName(ReaderType type);

// The readers in the library's order. Library failures give an empty or partial list.
std::vector<ReaderInfo> listReaders();

} // namespace sc
