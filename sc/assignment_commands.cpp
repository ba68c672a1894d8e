// Commands 12, 13 and 16: the readers the library sees, their assignment and its report.

#include "core/answers.h"
#include "core/host.h"
#include "log/logger.h"
#include "sc/assignment.h"
#include "sc/commands.h"
#include "sc/reader_list.h"

#include <json/value.h>

// Answers a JSON array with one {"type","name"} object per reader, in the order listReaders
// returns them.
void LibKavo_ListReaders(PaParams params)
{
    Json::Value readers(Json::arrayValue);
    for (const auto& reader : sc::listReaders()) {
        Json::Value entry(Json::objectValue);
        entry["type"] = sc::typeName(reader.type);
        entry["name"] = reader.name;
        readers.append(entry);
    }
    host::answerJson(params, readers);
}

void LibKavo_AssignReaders(PaParams params)
{
    logger::info("Assignation des lecteurs.");
    std::string vitale = host::readTextUtf8(params, 1);
    std::string cps = host::readTextUtf8(params, 2);
    // Any nonzero third argument applies the pair and initialises the library; 0 only records it.
    const bool apply = host::readInteger(params, 3) != 0;
    sc::assignReaders(std::move(vitale), std::move(cps), apply);
}

void LibKavo_ReadersInUse(PaParams params)
{
    const auto& assignment = core::readerAssignment();
    // A nonzero argument 1 reports the applied pair, and 0 reports the recorded one. The answer
    // wraps {"cpx":...,"vitale":...} in okResult, where "cpx" carries the CPS resource.
    const core::ResourcePair& pair = host::readInteger(params, 1) != 0 ? assignment.applied : assignment.recorded;
    logger::info("Lecteurs resource utilisé:");
    logger::info("CPX: {}", pair.cps);
    logger::info("Vitale: {}", pair.vitale);
    host::answerText(params, answers::okResult(HandJson().text("cpx", pair.cps).text("vitale", pair.vitale).str()));
}
