/*
 * Runs the reader library's list and information queries through functions the caller passes, and
 * turns their fixed-size records and XML text into plain values. Listing calls the function twice:
 * first with no buffer to learn the count, then with a buffer of that size to fill it. The
 * information block is taken as raw text and parsed separately, so a caller can log or keep it
 * before reading the versions.
 */
#include "sc/reader_queries.h"

#include "log/logger.h"
#include "platform/code_page.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cstring>

namespace sc {

namespace {

// The members copied from "apiLecVitale" into the versions object, in this order.
constexpr std::array<const char*, 4> kReaderLibraryMembers = {"version", "tableLibVitale", "tableLibOrgDest",
                                                              "tableHab"};

} // namespace

std::string configurationDirectoryOf(const std::filesystem::path& resources)
{
    return platform::folderArgument(resources / "api_lec");
}

ReaderInfo readerInfo(const apilec::ReaderRecord& record)
{
    // The name field need not end in a NUL, so the search is bounded by the field size, and
    // without a NUL the whole field becomes the name.
    const auto* end = static_cast<const char*>(std::memchr(record.name, '\0', sizeof record.name));
    ReaderInfo info;
    info.name.assign(record.name, end ? end : record.name + sizeof record.name);
    switch (record.type) {
    case apilec::kReaderTypeVitale:
        info.type = ReaderType::Vitale;
        break;
    case apilec::kReaderTypeCps:
        info.type = ReaderType::CPX;
        break;
    default:
        info.type = ReaderType::Unknown;
    }
    return info;
}

const char* typeName(ReaderType type)
{
    switch (type) {
    case ReaderType::CPX:
        return "CPX";
    case ReaderType::Vitale:
        return "Vitale";
    case ReaderType::Unknown:
        break;
    }
    return "Unknown";
}

std::vector<ReaderInfo> listReaders(ListReadersFunction list, const char* directory)
{
    std::uint16_t count = 0;
    std::uint16_t listed = 0;
    std::uint16_t error = 0;
    // Called with no buffer, the library only reports how many records it has.
    list(directory, nullptr, &count, &listed, &error);

    std::vector<apilec::ReaderRecord> records(count, apilec::ReaderRecord{});
    // filled starts at the buffer's capacity and the library may lower it. Taking the smaller of
    // the two keeps a larger report inside the buffer: with count 3 and filled 2, two readers are
    // returned. A count of 0 skips the second call and gives an empty list.
    std::uint16_t filled = count;
    if (!records.empty())
        list(directory, records.data(), &filled, &listed, &error);

    std::vector<ReaderInfo> readers;
    for (std::size_t i = 0; i < std::min<std::size_t>(filled, records.size()); ++i)
        readers.push_back(readerInfo(records[i]));
    return readers;
}

std::optional<std::string> informationBlock(InformationFunction information, const char* directory)
{
    char buffer[apilec::kInformationSize] = {};
    // length goes in as the capacity and comes back as the length written, which is clipped to the
    // buffer before the string is built.
    std::uint32_t length = sizeof buffer;
    std::uint16_t error = 0;
    if (information(directory, buffer, &length, &error) != apilec::kSuccess)
        return std::nullopt;
    return std::string(buffer, std::min<std::uint32_t>(length, sizeof buffer));
}

Json::Value readerLibraryVersions(const std::string& informationXml)
{
    pugi::xml_document document;
    // The parse result is not checked. A text that does not parse leaves an empty document, whose
    // children are empty pugixml nodes, so every version comes out as an empty string.
    document.load_buffer(informationXml.data(), informationXml.size());
    const pugi::xml_node informations = document.child("InformationsAPI");
    const pugi::xml_node asnInformations = document.child("T_AsnInformationsAPI");
    logger::info("Apilec info XML Header 'InformationsAPI' {}", static_cast<bool>(informations));
    logger::info("Apilec info XML Header 'T_AsnInformationsAPI' {}", static_cast<bool>(asnInformations));

    // When both root names are present, "InformationsAPI" wins.
    const pugi::xml_node apiLecVitale = (informations ? informations : asnInformations).child("apiLecVitale");
    Json::Value versions(Json::objectValue);
    for (const char* member : kReaderLibraryMembers)
        versions[member] = apiLecVitale.child(member).text().get();
    return versions;
}

} // namespace sc
