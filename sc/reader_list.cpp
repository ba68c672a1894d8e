#include "sc/reader_list.h"

#include "sc/configuration.h"
#include "sc/reader_library.h"

#include <algorithm>
#include <cstring>

namespace sc {

ReaderInfo readerInfo(const apilec::ReaderRecord& record)
{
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

std::vector<ReaderInfo> listReaders()
{
    const char* directory = configurationDirectory().c_str();
    std::uint16_t count = 0;
    std::uint16_t listed = 0;
    std::uint16_t error = 0;
    readerLibrary().Lec_ListeLecteurs(directory, nullptr, &count, &listed, &error);

    std::vector<apilec::ReaderRecord> records(count, apilec::ReaderRecord{});
    std::uint16_t filled = count;
    if (!records.empty())
        readerLibrary().Lec_ListeLecteurs(directory, records.data(), &filled, &listed, &error);

    std::vector<ReaderInfo> readers;
    for (std::size_t i = 0; i < std::min<std::size_t>(filled, records.size()); ++i)
        readers.push_back(readerInfo(records[i]));
    return readers;
}

} // namespace sc
