/*
 * Binds the list query to the plug-in's own table and configuration folder.
 */
#include "sc/reader_list.h"

#include "sc/configuration.h"
#include "sc/reader_library.h"
#include "sc/reader_queries.h"

namespace sc {

std::vector<ReaderInfo> listReaders()
{
    return listReaders(readerLibrary().Lec_ListeLecteurs, configurationDirectory().c_str());
}

} // namespace sc
