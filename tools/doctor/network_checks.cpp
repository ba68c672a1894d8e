// The CA chain the HTTPS client trusts, the proxy and the way to the insurer's endpoint, and the clock
// against the endpoint's.

#include "certificates/ca_chain_files.h"
#include "core/plugin_exception.h"
#include "core/seams.h"
#include "sslpp/src/pkcs7.h"
#include "tools/doctor/checks.h"
#include "tools/doctor/days.h"
#include "core/parameters.h"
#include "transport/https_url.h"
#include "transport/proxy.h"
#include "transport/soap_http_client.h"
#include "utils/file.h"

#include <fmt/format.h>

#include <cmath>
#include <system_error>

namespace doctor {

namespace {

// Offsets over 60 s warn and over 300 s fail. The comparisons are strict, so exactly 60 s or 300 s
// falls in the milder band.
constexpr long kClockWarnSeconds = 60;
constexpr long kClockFailSeconds = 300;

bool present(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// Rounds to the nearest whole millisecond, halves away from zero: 12.5 gives 13.
Json::Int64 milliseconds(double value) { return static_cast<Json::Int64>(std::llround(value)); }

std::filesystem::path caFile(const Context& context) { return context.resources / "cacert.crt"; }

// Where the plug-in finds its proxy, with the doctor's --proxy standing for the host's "Proxy" (its
// credentials in its address).
transport::ProxySources proxySources(const Context& context)
{
    // Starts from the process's own proxy sources and replaces only the parameter lookup. Asked
    // for parameters::kProxy, it answers --proxy's value; any other name gets none. Without
    // --proxy, named is empty and the host parameter reads as unset.
    transport::ProxySources sources = transport::processProxySources();
    const std::optional<std::string> named = context.proxyParameter;
    sources.parameter = [named](const std::string& name) -> std::optional<std::string> {
        return name == parameters::kProxy ? named : std::nullopt;
    };
    return sources;
}

// The proxy the plug-in would take, chosen once; none when its settings are refused (the message).
std::optional<transport::ProxySetting> proxyOf(Context& context, std::string& refusal)
{
    // The proxy is chosen on the first call and cached in context.proxy, so checkEndpoint and
    // checkProxy share it whichever runs first. A refusal is not cached: a later call tries again
    // and fills refusal again. Only PluginException is caught.
    if (!context.proxy) {
        try {
            context.proxy = transport::chooseProxy(context.url, proxySources(context));
        } catch (const PluginException& e) {
            refusal = e.message();
        }
    }
    return context.proxy;
}

// The certificate of the chain that expires first.
const sslpp::Certificate* firstToExpire(const std::vector<sslpp::Certificate>& chain)
{
    // Keeps the earliest notAfter; on a tie the earlier certificate in the chain stays. An empty
    // chain gives null.
    const sslpp::Certificate* first = nullptr;
    for (const auto& certificate : chain)
        if (!first || ASN1_TIME_compare(X509_get0_notAfter(certificate.get()), X509_get0_notAfter(first->get())) < 0)
            first = &certificate;
    return first;
}

// The first certificate outside its dates, or none.
const sslpp::Certificate* firstInvalid(const std::vector<sslpp::Certificate>& chain, std::time_t now)
{
    // In chain order, the first certificate for which validAt(now) is false.
    for (const auto& certificate : chain)
        if (!certificate.validAt(now))
            return &certificate;
    return nullptr;
}

} // namespace

// Tests in order: both files readable, both parsable, every certificate of the PKCS#7 bundle
// within its dates, the earliest expiry at least kWarningDays away, and the roots file present.
// The first test that fails decides the result. Dates are checked only for the bundle's
// certificates; the PEM file only has to hold at least one.
CheckResult checkCaChain(Context& context)
{
    const auto files = certificates::caChainFiles(caFile(context));
    Json::Value details;
    details["bundle"] = utils::pathToUtf8(files.bundle);
    details["certificates"] = utils::pathToUtf8(files.certificates);
    details["roots_installed"] = present(files.roots);
    const auto bundleText = utils::readFile(files.bundle);
    const auto pemText = utils::readFile(files.certificates);
    // The message names the file that could not be read, and names the bundle when neither could
    // be read.
    if (!bundleText || !pemText)
        return result(Status::fail,
                      fmt::format("La chaîne de certification est absente ({}) : laissez le plug-in la télécharger "
                                  "(accès à igc-sante.esante.gouv.fr) ou réinstallez-la.",
                                  utils::pathToUtf8(bundleText ? files.certificates : files.bundle)),
                      details);
    const auto bundle = sslpp::Pkcs7::fromPem(*bundleText);
    const auto pem = sslpp::Certificate::allFromPem(*pemText);
    if (!bundle || pem.empty())
        return result(Status::fail,
                      "La chaîne de certification est illisible : supprimez cacert.p7b et cacert.crt pour que le "
                      "plug-in la télécharge à nouveau.",
                      details);
    const auto chain = bundle->certificates();
    details["count"] = static_cast<Json::UInt64>(chain.size());
    const std::time_t now = std::chrono::system_clock::to_time_t(core::now());
    if (const auto* invalid = firstInvalid(chain, now)) {
        details["invalid"] = invalid->subjectName().oneLine();
        details["not_after"] = invalid->notAfter().text();
        return result(Status::fail,
                      fmt::format("Un certificat de la chaîne de certification n'est pas dans ses dates ({}, fin le "
                                  "{}) : laissez le plug-in la télécharger à nouveau ou vérifiez l'horloge du poste.",
                                  invalid->subjectName().oneLine(), invalid->notAfter().text()),
                      details);
    }
    // With an empty chain this step is skipped and days_left stays null, so the ok message then
    // shows 0.
    if (const auto* first = firstToExpire(chain)) {
        const long left = daysUntil(X509_get0_notAfter(first->get()), now);
        details["first_expiry"] = first->notAfter().text();
        details["days_left"] = static_cast<Json::Int64>(left);
        // daysUntil counts the days from now to the earliest expiry. Fewer than kWarningDays
        // warns; otherwise the roots test follows.
        if (left < kWarningDays)
            return result(Status::warn,
                          fmt::format("La chaîne de certification expire dans {} jours ({}) : le plug-in la "
                                      "renouvellera ; vérifiez l'accès à igc-sante.esante.gouv.fr.",
                                      left, first->notAfter().text()),
                          details);
    }
    // Only a warning: the chain in place still works, and the message ties the roots file to the
    // chain's next update.
    if (!present(files.roots))
        return result(Status::warn,
                      fmt::format("La chaîne de certification est valide mais les racines de confiance {} ne sont pas "
                                  "installées : sa prochaine mise à jour échouera ; installez cacert_roots.pem.",
                                  utils::pathToUtf8(files.roots)),
                      details);
    return result(Status::ok,
                  fmt::format("La chaîne de certification ({} certificats) est valide ; première expiration dans {} "
                              "jours ; racines de confiance installées.",
                              chain.size(), details["days_left"].asInt64()),
                  details);
}

namespace {

// The message of a probe that stopped at a stage, with the plug-in's own cause; none when it was answered.
std::optional<std::string> stageFailure(EndpointProbe::Stage stage, const std::string& url, const std::string& cause)
{
    // Every stage but answered gives a message with the plug-in's cause in parentheses. Answered
    // gives none, which is how callers tell success apart.
    switch (stage) {
    case EndpointProbe::Stage::resolve:
        return fmt::format("Le nom du serveur de {} ne se résout pas ({}) : vérifiez la connexion Internet, le DNS "
                           "ou le proxy.",
                           url, cause);
    case EndpointProbe::Stage::connect:
        return fmt::format("La connexion à {} ne s'ouvre pas ({}) : vérifiez le pare-feu, le proxy ou la "
                           "disponibilité du service.",
                           url, cause);
    case EndpointProbe::Stage::tls:
        return fmt::format("La connexion sécurisée à {} échoue ({}) : vérifiez la chaîne de certification, le proxy "
                           "ou l'inspection TLS du pare-feu.",
                           url, cause);
    case EndpointProbe::Stage::http:
        return fmt::format("Le serveur {} ne répond pas ({}) : réessayez plus tard ou vérifiez le proxy.", url, cause);
    case EndpointProbe::Stage::answered:
        break;
    }
    return std::nullopt;
}

// Timings are rounded to milliseconds. The certificate pair is added only when libcurl showed a
// subject, and the error only after a failure. ca_file is the path after transport::caInfoPath,
// the same one the probe was given.
Json::Value probeDetails(const Context& context, const EndpointProbe& probe)
{
    Json::Value details;
    details["url"] = context.url;
    details["ca_file"] = utils::pathToUtf8(transport::caInfoPath(caFile(context)));
    details["resolve_ms"] = milliseconds(probe.resolveMs);
    details["connect_ms"] = milliseconds(probe.connectMs);
    details["tls_ms"] = milliseconds(probe.tlsMs);
    details["total_ms"] = milliseconds(probe.totalMs);
    if (!probe.serverSubject.empty()) {
        details["server_subject"] = probe.serverSubject;
        details["server_expiry"] = probe.serverExpiry;
    }
    if (!probe.error.empty())
        details["error"] = probe.error;
    return details;
}

} // namespace

// A non-https URL fails before any network use, and a refused proxy fails with the refusal alone;
// in both cases no probe is stored, so checkClock later finds no answer. Otherwise the probe runs
// through the shared proxy choice.
CheckResult checkEndpoint(Context& context)
{
    // The plug-in posts to https only: any other address is the finding, whatever answers there.
    if (!transport::isHttpsUrl(context.url)) {
        Json::Value details;
        details["url"] = context.url;
        return result(Status::fail,
                      fmt::format("L'adresse {} n'est pas en https : le plug-in refuse d'y envoyer ses demandes ; "
                                  "donnez l'adresse https:// du service (paramètre \"URL\").",
                                  context.url),
                      details);
    }
    std::string refusal;
    const auto proxy = proxyOf(context, refusal);
    if (!proxy)
        return result(Status::fail, refusal);
    // Stored even on failure, so checkClock can tell a missing answer from a missing Date header.
    context.endpoint = probeEndpoint(context.url, transport::caInfoPath(caFile(context)), *proxy);
    const EndpointProbe& probe = *context.endpoint;
    Json::Value details = probeDetails(context, probe);
    details["proxy"] = transport::describeProxy(*proxy);
    if (const auto failure = stageFailure(probe.failedAt, context.url, probe.cause))
        return result(Status::fail, *failure, details);
    // Reached only when the server answered, whatever the status code.
    details["http_status"] = static_cast<Json::Int64>(probe.status);
    return result(Status::ok,
                  fmt::format("{} répond en {:.0f} ms, connexion sécurisée vérifiée{}.", context.url, probe.totalMs,
                              probe.serverSubject.empty() ? std::string()
                                                          : fmt::format(" (serveur {}, expire le {})",
                                                                        probe.serverSubject, probe.serverExpiry)),
                  details);
}

// No proxy, meaning an empty url, passes and reports where that choice came from. Otherwise a
// CONNECT to the endpoint's host and port must open. The CONNECT status is reported even when it
// is 0, when the proxy gave no answer.
CheckResult checkProxy(Context& context)
{
    std::string refusal;
    const auto proxy = proxyOf(context, refusal);
    if (!proxy)
        return result(Status::fail, refusal);
    Json::Value details;
    details["proxy"] = proxy->url.empty() ? std::string("aucun") : proxy->url;
    details["origin"] = proxy->origin;
    if (proxy->url.empty())
        return result(Status::ok, fmt::format("Pas de proxy ({}) : connexion directe au web service.", proxy->origin),
                      details);
    const TunnelProbe tunnel = probeTunnel(context.url, *proxy);
    details["connect_status"] = static_cast<Json::Int64>(tunnel.status);
    if (!tunnel.opened)
        return result(Status::fail,
                      fmt::format("Le proxy {} n'ouvre pas de tunnel vers le web service : {} ; vérifiez le proxy et "
                                  "ses identifiants (paramètres \"Proxy\", \"ProxyUser\", \"ProxyPassword\").",
                                  transport::describeProxy(*proxy), tunnel.cause),
                      details);
    return result(Status::ok,
                  fmt::format("Le proxy {} ouvre un tunnel vers le web service (HTTP {}).",
                              transport::describeProxy(*proxy), tunnel.status),
                  details);
}

// Relies on checkEndpoint having run earlier and stored its probe. The offset is local minus
// server, so a positive value means the workstation is ahead: local 1000 and server 940 give +60,
// which still passes because only more than 60 warns. localDate is read after the whole transfer,
// so a slow answer adds its time to the apparent lead.
CheckResult checkClock(Context& context)
{
    if (!context.endpoint || context.endpoint->failedAt != EndpointProbe::Stage::answered)
        return result(Status::warn, "Horloge non vérifiée : le serveur n'a pas répondu.");
    const EndpointProbe& probe = *context.endpoint;
    if (!probe.serverDate)
        return result(Status::warn, "Horloge non vérifiée : le serveur n'a pas donné sa date.");
    const long offset = static_cast<long>(probe.localDate - *probe.serverDate);
    Json::Value details;
    details["offset_seconds"] = static_cast<Json::Int64>(offset);
    // The distance decides the band, while the sign only chooses "en avance" or "en retard". That
    // sign matters only when the distance exceeds 60, so a zero offset never shows a direction.
    const long distance = std::labs(offset);
    const std::string direction = offset > 0 ? "en avance" : "en retard";
    if (distance > kClockFailSeconds)
        return result(Status::fail,
                      fmt::format("L'horloge du poste est {} de {} s sur celle du serveur : les demandes seront "
                                  "refusées ; mettez le poste à l'heure (synchronisation automatique).",
                                  direction, distance),
                      details);
    if (distance > kClockWarnSeconds)
        return result(Status::warn,
                      fmt::format("L'horloge du poste est {} de {} s sur celle du serveur : mettez le poste à l'heure "
                                  "(synchronisation automatique).",
                                  direction, distance),
                      details);
    return result(Status::ok, fmt::format("L'horloge du poste est à l'heure du serveur ({} s d'écart).", distance),
                  details);
}

} // namespace doctor
