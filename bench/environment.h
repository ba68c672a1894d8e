#pragma once
// What scripts/bench prepared for the run, named by environment variables: the bundle copy with its CA
// chain (KAVO_BENCH_BUNDLE; else the built bundle) and the test card (KAVO_BENCH_CARD, the folder of
// tests/card/make-test-card, whose softhsm2.conf SOFTHSM2_CONF names).

#include <filesystem>
#include <string>

namespace bench {

std::filesystem::path bundleFolder(); // the bundle's "Contents"
std::filesystem::path pluginFile();   // the plug-in in that bundle
std::filesystem::path cardFolder();   // throws std::runtime_error when not prepared
std::string cardPin();
std::string cardTokenLabel();

} // namespace bench
