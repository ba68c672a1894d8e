// Dump files hold patients' data: when an exchange is about to be dumped in a service's folder, the dump
// files there older than "dump_RetentionDays" (90 by default, 0: kept) are removed, and nothing else. The
// age is the exchange's, read from the file's name; the clock is the process's seam.

#include "core/parameters.h"
#include "core/plugin_exception.h"
#include "core/process.h"
#include "log/logger.h"
#include "tests/support/case_names.h"
#include "tests/support/temp_dir.h"
#include "tests/support/texts.h"
#include "transport/dump_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <stdexcept>

namespace {

using namespace testing_support;
using namespace std::chrono;

// Names in the folder, made before the exchange of 2026-03-02T09:05:07Z; `kept` under 90 days.
struct Named {
    const char* name;
    bool keptFor90Days;
};

constexpr Named kFiles[] = {
    {"curl_2025-12-01T09_05_06Z_request.xml", false}, // 91 days before
    {"curl_2025-12-01T09_05_06Z_answer.xml", false},
    {"curl_2025-12-01T09_05_06Z_warning.txt", false},
    {"curl_2020-02-29T00_00_00Z_answer.xml", false},  // years before
    {"curl_2025-12-02T09_05_08Z_request.xml", true},  // just under 90 days before
    {"curl_2026-03-01T23_59_59Z_answer.xml", true},   // yesterday
    {"curl_2027-01-01T00_00_00Z_request.xml", true},  // after the clock: a clock set back
    {"notes.txt", true},                              // not a dump file
    {"curl_2020-01-01T00_00_00Z_copie.xml", true},
    {"curl_2020-13-01T00_00_00Z_request.xml", true},  // no such date
    {"curl_2020-01-01T00_00_00Z_request.xml.bak", true},
    {"curl_2020-01-01 00_00_00Z_request.xml", true},
    {"xcurl_2020-01-01T00_00_00Z_request.xml", true},
};

class DumpRetention : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(folder());
        logger::setConfig({"Kavo", logFolder() / "logKavoPlug.log", true, true});
        core::process().seams.clock = [] { return sys_days{year{2026} / March / 2} + 9h + 5min + 7s + 250ms; };
        for (const Named& file : kFiles)
            std::ofstream(folder() / file.name) << "<x/>\n";
        // A folder with a dump file's name is no dump file.
        std::filesystem::create_directory(folder() / "curl_2020-01-01T00_00_00Z_answer.xml");
    }
    void TearDown() override { core::resetProcess(); }

    std::filesystem::path logFolder() const { return dir_ / "norel_soap"; }
    std::filesystem::path folder() const { return logFolder() / "HRI"; }
    std::vector<std::string> left() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder()))
            if (entry.is_regular_file())
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::vector<std::string> keptFor90Days()
    {
        std::vector<std::string> names;
        for (const Named& file : kFiles)
            if (file.keptFor90Days)
                names.emplace_back(file.name);
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir_;
};

TEST_F(DumpRetention, RemovesOnlyTheDumpFilesOfExchangesOlderThan90DaysByDefault)
{
    EXPECT_EQ(transport::prepareDumpFolder("HRI"), "HRI");
    EXPECT_EQ(left(), keptFor90Days());
    EXPECT_TRUE(std::filesystem::is_directory(folder() / "curl_2020-01-01T00_00_00Z_answer.xml"));
    EXPECT_NE(readFile(logFolder() / "logKavoPlug.log")
                  .find("INFO : Traces de plus de 90 jours supprimées dans " + folder().string() + " : 4 fichier(s)"),
              std::string::npos);
}

TEST_F(DumpRetention, OnlyTheExchangesFolderIsSwept)
{
    std::filesystem::create_directories(logFolder() / "IMT");
    std::ofstream(logFolder() / "IMT" / "curl_2020-02-29T00_00_00Z_answer.xml") << "<x/>\n";
    transport::prepareDumpFolder("HRI");
    EXPECT_TRUE(std::filesystem::exists(logFolder() / "IMT" / "curl_2020-02-29T00_00_00Z_answer.xml"));
}

struct DaysCase {
    const char* name;
    const char* value;
    std::size_t left; // regular files left in the folder
};

class RetentionDays : public DumpRetention, public ::testing::WithParamInterface<DaysCase> {};

TEST_P(RetentionDays, AreTheParameters)
{
    parameters::setParameter("dump_RetentionDays", GetParam().value);
    transport::prepareDumpFolder("HRI");
    EXPECT_EQ(left().size(), GetParam().left);
}

using testing_support::PrintTo;

INSTANTIATE_TEST_SUITE_P(Values, RetentionDays,
                         ::testing::Values(DaysCase{"zero_keeps_every_file", "0", std::size(kFiles)},
                                           DaysCase{"one_day", "1", std::size(kFiles) - 5},
                                           DaysCase{"a_hundred_days", "100", std::size(kFiles) - 1},
                                           DaysCase{"ten_years", "3650", std::size(kFiles)}),
                         caseName);

// A value that is no number of days fails the command before anything is sent, as "Timeout" does; nothing
// is removed.
TEST_F(DumpRetention, AValueThatIsNoNumberOfDaysFails)
{
    parameters::setParameter("dump_RetentionDays", "quatre-vingt-dix");
    EXPECT_THROW(
        {
            try {
                transport::prepareDumpFolder("HRI");
            } catch (const std::invalid_argument& e) {
                EXPECT_STREQ(e.what(), "invalid stoi argument");
                throw;
            }
        },
        std::invalid_argument);
    parameters::setParameter("dump_RetentionDays", "-1");
    try {
        transport::prepareDumpFolder("HRI");
        ADD_FAILURE() << "accepted";
    } catch (const PluginException& e) {
        EXPECT_EQ(e.message(),
                  "Le paramètre dump_RetentionDays est un nombre de jours (0 pour garder les traces) : -1 est refusé.");
    }
    EXPECT_EQ(left().size(), std::size(kFiles));
}

} // namespace
