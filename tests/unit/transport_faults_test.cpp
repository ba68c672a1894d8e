// The HTTP client and the CA chain's update when what they depend on fails: each libcurl call failing in
// turn, a full disk, a folder that cannot be written. Each failure is answered, leaves nothing the next
// request would trust, and the request after it works. The answers per failing call are kept in
// tests/data/curl_faults_*.txt.

#include "certificates/ca_chain_files.h"
#include "certificates/ca_chain_update.h"
#include "core/parameters.h"
#include "core/paths.h"
#include "core/plugin_exception.h"
#include "core/process.h"
#include "log/logger.h"
#include "tests/support/expected_file.h"
#include "tests/support/insurer.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/temp_dir.h"
#include "transport/curl_calls.h"
#include "transport/dump_files.h"
#include "transport/http.h"
#include "transport/state.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <memory>
#include <sstream>

namespace {

using namespace testing_support;

Insurer& insurer()
{
    static Insurer local(insurerPki() / "root.pem");
    return local;
}

// The calls made through the table, by name; call number `failAt` (from 1) fails, none when 0.
struct CallLog {
    std::vector<std::string> names;
    std::size_t failAt = 0;

    bool fails(std::string name)
    {
        names.push_back(std::move(name));
        return names.size() == failAt;
    }
};

std::string optionName(CURLoption option)
{
    const curl_easyoption* described = curl_easy_option_by_id(option);
    return described ? std::string("setopt ") + described->name : "setopt " + std::to_string(option);
}

transport::CurlCalls failingCalls(const std::shared_ptr<CallLog>& log)
{
    const transport::CurlCalls real = transport::CurlCalls::library();
    return {
        [=] { return log->fails("easy_init") ? nullptr : real.easyInit(); },
        [=](CURL* handle, CURLoption option, const transport::OptionValue& value) {
            return log->fails(optionName(option)) ? CURLE_UNKNOWN_OPTION : real.setOption(handle, option, value);
        },
        [=](CURL* handle) { return log->fails("perform") ? CURLE_COULDNT_CONNECT : real.perform(handle); },
        [=](CURL* handle, CURLINFO info, long* value) {
            return log->fails("getinfo") ? CURLE_UNKNOWN_OPTION : real.longInfo(handle, info, value);
        },
        [=](curl_slist* list, const char* text) {
            return log->fails("slist_append") ? nullptr : real.appendHeader(list, text);
        },
    };
}

// What a failed call ended in: the exception's text, or what came back.
template <typename Call>
std::string outcome(Call call)
{
    try {
        return call();
    } catch (const PluginException& e) {
        return "PluginException " + std::to_string(e.code()) + ": " + e.message();
    } catch (const std::exception& e) {
        return std::string("exception: ") + e.what();
    }
}

class TransportFaults : public ::testing::Test {
protected:
    void SetUp() override { setUpProcess(); }
    void TearDown() override { core::resetProcess(); }

    // A fresh process: the SOAP client's handle is set up again by the next request.
    void setUpProcess()
    {
        core::resetProcess();
        std::filesystem::create_directories(logFolder());
        logger::setConfig({"Kavo", logFolder() / "logKavoPlug.log", true, true});
        core::process().seams.environment = [this](const std::string& name) -> std::optional<std::string> {
            if (name == "KAVO_PKI_URL")
                return insurer().pkiUrl("valid", marker_);
            return std::nullopt;
        };
        paths::setCaFilePath((insurerPki() / "chain.crt").string());
        transport::installCaChainCheck([](const std::filesystem::path&) {});
        parameters::setParameter("URL", insurer().lpsUrl());
    }

    std::filesystem::path logFolder() const { return dir_ / "logs"; }

    // What a request ended in: its status and whether a body came, or the failure.
    static std::string post(const std::string& dumpFolder = {})
    {
        return outcome([&dumpFolder] {
            const core::SoapAnswer answer = transport::http().postSoap({"<requete/>", std::nullopt, dumpFolder});
            return "status " + std::to_string(answer.status) + (answer.body.empty() ? ", no body" : ", body");
        });
    }

    // A resources folder whose installed chain has expired, with the roots that anchor the download.
    std::filesystem::path expiredChain() const
    {
        const auto resources = dir_ / "Resources";
        std::filesystem::create_directories(resources);
        std::filesystem::copy_file(insurerPki() / "expired.p7b", resources / "cacert.p7b",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(insurerPki() / "roots.pem", resources / "cacert_roots.pem",
                                   std::filesystem::copy_options::overwrite_existing);
        return resources / "cacert.crt";
    }

    // The files of the folder with their contents.
    static std::map<std::string, std::string> files(const std::filesystem::path& folder)
    {
        std::map<std::string, std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            found[entry.path().filename().string()] = readFile(entry.path());
        return found;
    }

    TempDir dir_;
    std::string marker_ = uniqueMarker();
};

TEST_F(TransportFaults, EachCurlCallOfTheClientFailingIsAnsweredAndTheNextRequestWorks)
{
    auto counting = std::make_shared<CallLog>();
    transport::curl() = failingCalls(counting);
    ASSERT_EQ(post(), "status 500, body") << "the insurer answers an unsigned request with a SOAP fault";
    const std::size_t calls = counting->names.size();

    std::ostringstream report;
    for (std::size_t failAt = 1; failAt <= calls; ++failAt) {
        setUpProcess();
        auto log = std::make_shared<CallLog>();
        log->failAt = failAt;
        transport::curl() = failingCalls(log);
        const std::string failed = post();
        report << counting->names[failAt - 1] << ": " << failed << "\n";
        transport::curl() = transport::CurlCalls::library();
        EXPECT_EQ(post(), "status 500, body") << "after " << counting->names[failAt - 1];
    }
    EXPECT_TRUE(matchesExpectedFile(report.str(), "curl_faults_soap.txt"));
}

TEST_F(TransportFaults, EachCurlCallOfTheChainDownloadFailingLeavesTheChainAndTheNextUpdateInstallsIt)
{
    const auto caPath = expiredChain();
    const auto before = files(caPath.parent_path());
    auto counting = std::make_shared<CallLog>();
    {
        const TempDir scratch;
        std::filesystem::copy(caPath.parent_path(), scratch.path() / "Resources");
        transport::curl() = failingCalls(counting);
        certificates::updateCertificates(scratch.path() / "Resources" / "cacert.crt");
    }
    const std::size_t calls = counting->names.size();
    ASSERT_GT(calls, 0u);

    std::ostringstream report;
    for (std::size_t failAt = 1; failAt <= calls; ++failAt) {
        auto log = std::make_shared<CallLog>();
        log->failAt = failAt;
        transport::curl() = failingCalls(log);
        report << counting->names[failAt - 1] << ": " << outcome([&] {
            certificates::updateCertificates(caPath);
            return std::string("installed");
        }) << "\n";
        EXPECT_EQ(files(caPath.parent_path()), before) << "after " << counting->names[failAt - 1];
    }
    EXPECT_TRUE(matchesExpectedFile(report.str(), "curl_faults_download.txt"));

    transport::curl() = transport::CurlCalls::library();
    certificates::updateCertificates(caPath);
    EXPECT_EQ(readFile(caPath.parent_path() / "cacert_old.p7b"), before.at("cacert.p7b"));
    EXPECT_EQ(readFile(caPath), readFile(insurerPki() / "chain.crt"));
}

// A write cut short by the file-size limit stands for a full disk: neither file of the chain is left
// truncated, and the update works once there is room again.
TEST_F(TransportFaults, FullDiskLeavesTheInstalledChain)
{
    const auto caPath = expiredChain();
    const auto before = files(caPath.parent_path());
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 512;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string failed = outcome([&] {
        certificates::updateCertificates(caPath);
        return std::string("installed");
    });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_NE(failed.find("write: Input/output error"), std::string::npos) << failed;
    EXPECT_EQ(files(caPath.parent_path()), before);
    certificates::updateCertificates(caPath);
    EXPECT_EQ(readFile(caPath), readFile(insurerPki() / "chain.crt"));
}

TEST_F(TransportFaults, ReadOnlyResourcesFolderLeavesTheInstalledChain)
{
    const auto caPath = expiredChain();
    const auto before = files(caPath.parent_path());
    {
        const ReadOnlyFolder readOnly(caPath.parent_path());
        if (!readOnly.ok())
            GTEST_SKIP() << "the folder cannot be made read-only here";
        const std::string failed = outcome([&] {
            certificates::updateCertificates(caPath);
            return std::string("installed");
        });
        EXPECT_NE(failed.find("write: Input/output error"), std::string::npos) << failed;
        EXPECT_EQ(files(caPath.parent_path()), before);
    }
    certificates::updateCertificates(caPath);
    EXPECT_EQ(readFile(caPath), readFile(insurerPki() / "chain.crt"));
}

// Dump files are for diagnosis: a service folder that cannot be written loses them, not the request.
TEST_F(TransportFaults, ReadOnlyDumpFolderStillAnswersTheRequest)
{
    const std::string folder = transport::prepareDumpFolder("HRI");
    {
        const ReadOnlyFolder readOnly(logFolder() / "HRI");
        if (!readOnly.ok())
            GTEST_SKIP() << "the folder cannot be made read-only here";
        EXPECT_EQ(post(folder), "status 500, body");
    }
    EXPECT_TRUE(std::filesystem::is_empty(logFolder() / "HRI"));
    EXPECT_EQ(post(folder), "status 500, body");
    EXPECT_FALSE(std::filesystem::is_empty(logFolder() / "HRI"));
}

} // namespace
