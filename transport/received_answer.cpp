#include "transport/received_answer.h"

#include "core/plugin_exception.h"
#include "transport/gzip.h"
#include "utils/number.h"

#include <fmt/format.h>

namespace transport {

std::string answerTooLargeText(std::size_t limit)
{
    return fmt::format("La réponse du web service dépasse la taille admise ({}) : elle est refusée.",
                       utils::sizeText(limit));
}

std::string incompleteAnswerText(CURLcode result)
{
    return fmt::format("La réponse du web service est incomplète ({}) : elle est refusée.", curl_easy_strerror(result));
}

std::string inflatedTooLargeText(std::size_t limit)
{
    return fmt::format("La réponse du web service dépasse la taille admise une fois décompressée ({}) : elle est "
                       "refusée.",
                       utils::sizeText(limit));
}

std::optional<std::string> finishAnswer(CURLcode result, const BoundedText& headers, BoundedText& body,
                                        std::size_t inflatedLimit)
{
    if (body.exceeded || result == CURLE_FILESIZE_EXCEEDED)
        throw PluginException(answerTooLargeText(body.limit), -1);
    if (headers.exceeded)
        throw PluginException(answerTooLargeText(headers.limit), -1);
    if (body.text.empty())
        throw PluginException("La reponse du web service est vide", -1);
    // A part of an answer is no answer: a practice would act on half a history.
    if (result != CURLE_OK)
        throw PluginException(incompleteAnswerText(result), -1);
    if (!announcesGzip(headers.text))
        return std::nullopt;
    try {
        body.text = inflateGzip(body.text, inflatedLimit);
    } catch (const InflateLimitError&) {
        throw PluginException(inflatedTooLargeText(inflatedLimit), -1);
    } catch (const InflateError& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

} // namespace transport
