#include "transport/received_answer.h"

#include "core/plugin_exception.h"
#include "transport/foreign_answer.h"
#include "transport/gzip.h"
#include "utils/number.h"

#include <fmt/format.h>

namespace transport {

namespace {

[[noreturn]] void refuse(const std::string& text) { throw PluginException(text, -1); }

// The body inflated when it says it is compressed; the inflate failure when it is not what it says.
std::optional<std::string> decode(const BoundedText& headers, BoundedText& body, std::size_t inflatedLimit)
{
    const ContentCoding coding = contentCoding(headers.text);
    if (coding != ContentCoding::gzip && coding != ContentCoding::deflate)
        return std::nullopt;
    try {
        body.text = coding == ContentCoding::gzip ? inflateGzip(body.text, inflatedLimit)
                                                  : inflateDeflate(body.text, inflatedLimit);
    } catch (const InflateLimitError&) {
        refuse(inflatedTooLargeText(inflatedLimit));
    } catch (const InflateTruncatedError&) {
        // The transfer ended well but the stream did not: the server (or a middlebox) cut it.
        refuse(incompleteAnswerText(coding == ContentCoding::gzip ? "flux gzip tronqué" : "flux deflate tronqué"));
    } catch (const InflateError& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

} // namespace

std::string emptyAnswerText(const std::string& cause)
{
    return fmt::format("La reponse du web service est vide : {}.", cause);
}

std::string answerTooLargeText(std::size_t limit)
{
    return fmt::format("La réponse du web service dépasse la taille admise ({}) : elle est refusée.",
                       utils::sizeText(limit));
}

std::string headersTooLargeText(std::size_t limit)
{
    return fmt::format("Les en-têtes de la réponse du web service dépassent la taille admise ({} en tout, {} par "
                       "ligne) : elle est refusée.",
                       utils::sizeText(limit), utils::sizeText(kLibcurlHeaderLineBytes));
}

std::string incompleteAnswerText(const std::string& cause)
{
    return fmt::format("La réponse du web service est incomplète ({}) : elle est refusée.", cause);
}

std::string inflatedTooLargeText(std::size_t limit)
{
    return fmt::format("La réponse du web service dépasse la taille admise une fois décompressée ({}) : elle est "
                       "refusée.",
                       utils::sizeText(limit));
}

std::optional<std::string> finishAnswer(const TransferOutcome& transfer, const BoundedText& headers, BoundedText& body,
                                        std::size_t inflatedLimit)
{
    if (body.exceeded || transfer.result == CURLE_FILESIZE_EXCEEDED)
        refuse(answerTooLargeText(body.limit));
    if (headers.exceeded || headersRefusedByLibcurl(transfer))
        refuse(headersTooLargeText(headers.limit));
    // A redirection or a refusal answers before it reads the request: an HTTP/2 server may then reset the
    // stream, which libcurl reports as a failure. The insurer's faults come with 500: these are never its
    // answer, whatever became of the transfer.
    if (transfer.result != CURLE_OK && transfer.status >= 300 && transfer.status < 500)
        if (const auto refusal = foreignAnswerRefusal(transfer.status, headers.text, body.text))
            refuse(*refusal);
    if (body.text.empty())
        refuse(emptyAnswerText(transfer.result != CURLE_OK
                                   ? failureCause(transfer)
                                   : fmt::format("le serveur a répondu HTTP {} sans contenu", transfer.status)));
    // A part of an answer is no answer: a practice would act on half a history.
    if (transfer.result != CURLE_OK)
        refuse(incompleteAnswerText(failureCause(transfer)));
    auto warning = decode(headers, body, inflatedLimit);
    if (const auto refusal = foreignAnswerRefusal(transfer.status, headers.text, body.text))
        refuse(*refusal);
    return warning;
}

} // namespace transport
