/*
 * Two converters for the reply: one checks it and moves it out unchanged, the other lets HRI's
 * JSON conversion parse it and maps its fault to the same refusal.
 */
#include "teleservice/answer_converters.h"

#include "hri/answer_json.h"
#include "teleservice/answer_check.h"

#include <utility>

namespace teleservice {

std::string answerAsReceived(std::string& reply)
{
    checkAnswer(reply);
    // The move leaves the caller's string valid but unspecified.
    return std::move(reply);
}

std::string answerAsHriJson(std::string& reply)
{
    try {
        return hri::answerJson(reply);
    } catch (const xml::NotWellFormed& fault) {
        throw answerRefusal(fault);
    }
}

} // namespace teleservice
