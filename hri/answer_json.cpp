#include "hri/answer_json.h"

#include "hri/builder.h"
#include "hri/json_text.h"
#include "hri/matcher.h"
#include "hri/steps.h"
#include "xml/reader.h"

namespace hri {

std::string answerJson(std::string& reply)
{
    RecordBuilder builder(reply);
    Captures document;
    try {
        document = matchSteps(reply, answerSteps(), builder);
    } catch (const xml::NotWellFormed& e) {
        // A reply with no element at all (a server's text) lacks the first element the conversion reads.
        if (e.kind() != xml::NotWellFormed::Kind::noElement)
            throw;
        throwMissing("soap:Envelope/env:Body/ns4:ConsulterHistoriqueResponse");
    }
    const Record record = builder.finish(document);
    return jsonText(record, reply);
}

} // namespace hri
