// The SOAP client as command 5 will drive it, against the local insurer (sim/insurer): the dump files of
// the service's folder, and the handle of a client whose CA chain could not be had. The insurer refuses
// these unsigned requests with a SOAP fault, which is as good an answer as any here.

#include "core/parameters.h"
#include "core/paths.h"
#include "core/plugin_exception.h"
#include "core/process.h"
#include "log/logger.h"
#include "tests/support/insurer.h"
#include "tests/support/temp_dir.h"
#include "transport/dump_files.h"
#include "transport/http.h"
#include "transport/state.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace {

using namespace testing_support;
using namespace std::chrono;

Insurer& insurer()
{
    // No request here carries a card's assertion: any CA does.
    static Insurer local(insurerPki() / "root.pem");
    return local;
}

class SoapClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(logFolder());
        logger::setConfig({"Kavo", logFolder() / "logKavoPlug.log", true, true});
        core::process().seams.clock = [] { return sys_days{year{2026} / March / 2} + 9h + 5min + 7s + 250ms; };
        paths::setCaFilePath((insurerPki() / "chain.crt").string());
        transport::installCaChainCheck([this](const std::filesystem::path& caFile) { checked_.push_back(caFile); });
    }
    void TearDown() override { core::resetProcess(); }

    std::filesystem::path logFolder() const { return dir_ / "norel_soap"; }
    core::SoapAnswer post(const std::string& options, const std::string& dumpFolder = {})
    {
        parameters::setParameter("URL", insurer().lpsUrl(options));
        return transport::http().postSoap({"<requete/>", std::nullopt, dumpFolder});
    }
    std::vector<std::string> log() const
    {
        std::vector<std::string> messages;
        std::istringstream in(readFile(logFolder() / "logKavoPlug.log"));
        for (std::string line; std::getline(in, line);) {
            const auto end = line.find("] ");
            messages.push_back(line.starts_with("[") && end != std::string::npos ? line.substr(end + 2) : line);
        }
        return messages;
    }

    TempDir dir_;
    std::vector<std::filesystem::path> checked_;
};

TEST_F(SoapClient, WritesNoDumpFileForARequestWithoutFolder)
{
    post("encoding=corrupt-gzip");
    EXPECT_TRUE(transport::dumpFolder("").empty());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(logFolder()), {}), 1) << "the log alone";
}

// The request, the answer and, for an answer that says gzip and is not, the warning: all named after the
// request's UTC second.
TEST_F(SoapClient, DumpsTheExchangeInTheServicesFolder)
{
    const std::string subFolder = transport::prepareDumpFolder("HRI");
    EXPECT_EQ(subFolder, "HRI");
    const core::SoapAnswer answer = post("encoding=corrupt-gzip", subFolder);
    const auto folder = logFolder() / "HRI";
    EXPECT_EQ(transport::dumpFolder(subFolder), folder);
    EXPECT_EQ(readFile(folder / "curl_2026-03-02T09_05_07Z_request.xml"), "<requete/>\n");
    EXPECT_EQ(readFile(folder / "curl_2026-03-02T09_05_07Z_answer.xml"),
              "Entete\n\n" + answer.headers + "\nCorps\n\n" + answer.body + "\n\n");
    EXPECT_EQ(readFile(folder / "curl_2026-03-02T09_05_07Z_warning.txt"),
              "Exception during zlib decompression: (-3) incorrect header check\n");
    EXPECT_TRUE(answer.body.starts_with("<?xml")) << "kept as it came";
    EXPECT_NE(answer.headers.find("Content-Encoding: gzip"), std::string::npos);
    const auto messages = log();
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                         "INFO : Write file: " + (folder / "curl_2026-03-02T09_05_07Z_warning.txt").string()),
              1);
}

TEST_F(SoapClient, InflatedAnswerLeavesNoWarning)
{
    const core::SoapAnswer answer = post("encoding=gzip", transport::prepareDumpFolder("IMT"));
    EXPECT_TRUE(answer.body.starts_with("<?xml")) << answer.body;
    EXPECT_FALSE(std::filesystem::exists(logFolder() / "IMT" / "curl_2026-03-02T09_05_07Z_warning.txt"));
    EXPECT_TRUE(std::filesystem::exists(logFolder() / "IMT" / "curl_2026-03-02T09_05_07Z_answer.xml"));
}

TEST_F(SoapClient, WithoutALogFolderNoServiceFolderIsMade)
{
    std::filesystem::remove_all(logFolder());
    EXPECT_TRUE(transport::prepareDumpFolder("HRI").empty());
    EXPECT_FALSE(std::filesystem::exists(logFolder()));
}

TEST_F(SoapClient, EmptyAnswerIsAPluginExceptionOfCodeMinusOne)
{
    try {
        post("body=empty");
        FAIL() << "no failure";
    } catch (const PluginException& e) {
        EXPECT_EQ(e.message(), "La reponse du web service est vide : le serveur a répondu HTTP 500 sans contenu.");
        EXPECT_EQ(e.code(), -1);
    }
}

// With "Timeout" 0 libcurl has no limit of its own: an insurer that accepts and then says nothing, before
// its answer or within it, is left after the stall time (shortened here from its minute).
TEST_F(SoapClient, TimeoutZeroStillEndsAStalledTransfer)
{
    transport::transportState().limits.stallSeconds = 2;
    parameters::setParameter("Timeout", "0");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"delay=60", "La reponse du web service est vide : le serveur n'a rien envoyé pendant 2 s."},
        {"stall_after=100",
         "La réponse du web service est incomplète (le serveur n'a rien envoyé pendant 2 s) : elle est refusée."}};
    for (const auto& [options, message] : cases) {
        const auto started = steady_clock::now();
        try {
            post(options);
            ADD_FAILURE() << options << ": answered";
        } catch (const PluginException& e) {
            EXPECT_EQ(e.message(), message) << options;
        }
        EXPECT_LT(steady_clock::now() - started, seconds(30)) << options;
    }
}

TEST_F(SoapClient, IsSetUpOnceWithTheCaFileChecked)
{
    post("");
    post("");
    EXPECT_EQ(checked_, std::vector<std::filesystem::path>{insurerPki() / "chain.crt"});
    transport::destroyClientHandle();
    post("");
    EXPECT_EQ(checked_.size(), 2u);
}

// libcurl keeps what it read of the CA file with the handle: a file changed since gets a handle of its own,
// which goes by the file as it now is (here one that holds no CA, then the chain again).
TEST_F(SoapClient, ChangedCaFileGetsANewHandle)
{
    const auto caFile = dir_ / "cacert.crt";
    std::filesystem::copy_file(insurerPki() / "chain.crt", caFile);
    paths::setCaFilePath(caFile.string());
    const auto writeCaFile = [&](const std::string& text) {
        std::ofstream(caFile, std::ios::binary | std::ios::trunc) << text;
    };
    const std::string chain = readFile(caFile);

    EXPECT_FALSE(post("").body.empty());
    writeCaFile("");
    EXPECT_THROW(post(""), PluginException) << "the new file is read";
    writeCaFile(chain);
    EXPECT_FALSE(post("").body.empty());
    EXPECT_FALSE(post("").body.empty()) << "unchanged: the same handle";

    EXPECT_EQ(checked_.size(), 3u) << "each new handle checks the chain first";
    const auto messages = log();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "INFO : Fichier CA modifié : nouvelle instance curl"), 2);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "INFO : Initialisation instance curl"), 3);
}

// A chain that cannot be had leaves no handle behind: every request tries again, and fails with the reason.
TEST_F(SoapClient, FailedCaCheckLeavesNoHandle)
{
    transport::installCaChainCheck([](const std::filesystem::path&) { throw std::runtime_error("pas de chaîne"); });
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_THROW(
            {
                try {
                    post("");
                } catch (const std::runtime_error& e) {
                    EXPECT_STREQ(e.what(), "pas de chaîne");
                    throw;
                }
            },
            std::runtime_error);
        EXPECT_FALSE(transport::transportState().client.hasHandle());
    }
    const auto messages = log();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "INFO : Initialisation instance curl"), 2);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "INFO : Envoi du SOAP"), 0);
}

} // namespace
