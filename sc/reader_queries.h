#pragma once
// The reader library's queries on a function of the caller's: the plug-in passes its own table's, a
// support tool the functions of a library file it loaded itself.

#include "sc/api_lec.h"
#include "sc/reader_list.h"

#include <json/value.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sc {

using ListReadersFunction = decltype(&::Lec_ListeLecteurs);
using InformationFunction = decltype(&::Lec_InformationsAPI);

// The library's configuration folder for a resources folder: "api_lec" in it, as the library takes folders.
std::string configurationDirectoryOf(const std::filesystem::path& resources);

// The readers in the library's order. Library failures give an empty or partial list.
std::vector<ReaderInfo> listReaders(ListReadersFunction list, const char* directory);

// The library's information block, an XML text as the library wrote it; none when the call fails.
std::optional<std::string> informationBlock(InformationFunction information, const char* directory);

// The versions of the information block's "apiLecVitale" ("version", "tableLibVitale", "tableLibOrgDest",
// "tableHab"), under either of the root names the library versions use; an element missing gives an empty
// text.
Json::Value readerLibraryVersions(const std::string& informationXml);

} // namespace sc
