// The HTTP client and the CA chain's update when what they depend on fails: each libcurl call failing in
// turn, each file write failing in turn, a full disk, a folder that cannot be written. Each failure is answered, leaves
// nothing the next request would trust, and the request after it works. The answers per failing call are kept in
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
#include "tests/support/temp_dir.h"
#include "tests/unit/file_write_faults.h"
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

    EXPECT_EQ(failed, "exception: Mise à jour des certificats CA IGC impossible : écriture de " +
                          (caPath.parent_path() / "cacert.p7b.new").string() +
                          " impossible (taille de fichier maximale atteinte).");
    EXPECT_EQ(files(caPath.parent_path()), before);
    certificates::updateCertificates(caPath);
    EXPECT_EQ(readFile(caPath), readFile(insurerPki() / "chain.crt"));
}

// Each call of the files the update writes failing in turn, as a full disk fails it (the write cut after a
// few bytes): the update names the file and the cause, leaves the installed chain, and the next update
// installs the new one.
TEST_F(TransportFaults, EachFileWriteOfTheChainUpdateFailingLeavesTheChainAndTheNextUpdateInstallsIt)
{
    const auto caPath = expiredChain();
    const auto before = files(caPath.parent_path());
    std::vector<std::string> calls;
    {
        const TempDir scratch;
        std::filesystem::copy(caPath.parent_path(), scratch.path() / "Resources");
        const auto counting = installFileWriteFaults();
        counting->onlyFiles = "cacert";
        certificates::updateCertificates(scratch.path() / "Resources" / "cacert.crt");
        calls = counting->calls;
    }
    ASSERT_EQ(calls.size(), 6u) << "open, write and close of each new file";

    std::ostringstream report;
    for (std::size_t failAt = 1; failAt <= calls.size(); ++failAt) {
        installFileWriteFaults(failAt, std::make_error_code(std::errc::no_space_on_device), 10)->onlyFiles = "cacert";
        const std::string failed = outcome([&] {
            certificates::updateCertificates(caPath);
            return std::string("installed");
        });
        std::string line = failed;
        for (std::size_t at; (at = line.find(caPath.parent_path().string())) != std::string::npos;)
            line.replace(at, caPath.parent_path().string().size(), "RESOURCES");
        report << calls[failAt - 1] << ": " << line << "\n";
        EXPECT_EQ(files(caPath.parent_path()), before) << "after " << calls[failAt - 1];
    }
    EXPECT_TRUE(matchesExpectedFile(report.str(), "file_faults_ca_chain.txt"));

    core::process().fileWrites = core::systemFileWrites();
    certificates::updateCertificates(caPath);
    EXPECT_EQ(readFile(caPath.parent_path() / "cacert_old.p7b"), before.at("cacert.p7b"));
    EXPECT_EQ(readFile(caPath), readFile(insurerPki() / "chain.crt"));
}

// A Resources folder the user may not write (every file made there refused, as a read-only folder or
// volume refuses it): the update says so and the installed chain stays.
TEST_F(TransportFaults, ReadOnlyResourcesFolderLeavesTheInstalledChain)
{
    const auto caPath = expiredChain();
    const auto before = files(caPath.parent_path());
    const auto faults = installFileWriteFaults(0, std::make_error_code(std::errc::read_only_file_system));
    faults->failEvery = "open";
    faults->onlyFiles = "cacert";
    const std::string failed = outcome([&] {
        certificates::updateCertificates(caPath);
        return std::string("installed");
    });
    EXPECT_EQ(failed, "exception: Mise à jour des certificats CA IGC impossible : écriture de " +
                          (caPath.parent_path() / "cacert.p7b.new").string() +
                          " impossible (support en lecture seule).");
    EXPECT_EQ(files(caPath.parent_path()), before);

    core::process().fileWrites = core::systemFileWrites();
    certificates::updateCertificates(caPath);
    EXPECT_EQ(readFile(caPath), readFile(insurerPki() / "chain.crt"));
}

struct DumpFault {
    const char* name;
    const char* call; // what fails for the dump files
    std::errc error;
    const char* reason; // as the log gives it
};

void PrintTo(const DumpFault& fault, std::ostream* out) { *out << fault.name; }

class DumpFileFaults : public TransportFaults, public ::testing::WithParamInterface<DumpFault> {};

// Dump files are for diagnosis: a service folder that cannot be written, or a disk that fills up, loses
// them, not the request. A dump cut short is removed rather than passed off as the whole text, and the
// log says which file and why.
TEST_P(DumpFileFaults, LoseTheDumpNotTheRequest)
{
    const std::string folder = transport::prepareDumpFolder("HRI");
    const auto faults = installFileWriteFaults(0, std::make_error_code(GetParam().error), 10);
    faults->failEvery = GetParam().call;
    faults->onlyFiles = "curl_";
    EXPECT_EQ(post(folder), "status 500, body");
    EXPECT_TRUE(std::filesystem::is_empty(logFolder() / "HRI"));
    const std::string log = readFile(logFolder() / "logKavoPlug.log");
    EXPECT_NE(log.find("_request.xml non écrit : " + std::string(GetParam().reason) + ".\n"), std::string::npos) << log;
    EXPECT_NE(log.find("_answer.xml non écrit : " + std::string(GetParam().reason) + ".\n"), std::string::npos);

    core::process().fileWrites = core::systemFileWrites();
    EXPECT_EQ(post(folder), "status 500, body");
    EXPECT_FALSE(std::filesystem::is_empty(logFolder() / "HRI"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DumpFileFaults,
    ::testing::Values(DumpFault{"read_only_folder", "open", std::errc::permission_denied, "accès refusé"},
                      DumpFault{"full_disk", "write", std::errc::no_space_on_device, "disque plein"},
                      DumpFault{"deferred_write_lost_at_close", "close", std::errc::io_error,
                                "erreur d'entrée-sortie"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
