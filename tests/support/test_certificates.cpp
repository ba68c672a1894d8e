/*
 * Runs the certificate script once per process into a temporary folder and returns the paths of
 * the files inside it.
 */
#include "tests/support/test_certificates.h"

#include "tests/support/host_runner.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

#include <stdexcept>

namespace testing_support {

namespace {

TestCertificates make(const std::filesystem::path& folder)
{
    const auto script = sourceDir() / "tests" / "scripts" / "make-test-certificates";
    // A nonzero exit throws with the script's standard error.
    const ProcessResult made = runProcess({"bash", script.string(), folder.string()});
    if (made.exitCode != 0)
        throw std::runtime_error("make-test-certificates failed: " + made.err);
    // The paths are fixed names inside the folder; none is checked to exist.
    return {folder,
            folder / "ca.pem",
            folder / "holder.pem",
            folder / "holder.der",
            folder / "holder.key",
            folder / "plain.pem",
            folder / "plain.der",
            folder / "cpa.pem",
            folder / "several.pem"};
}

} // namespace

const TestCertificates& testCertificates()
{
    // This static is constructed before the certificates, so it outlives them and removes the
    // folder at process exit.
    static const TempDir folder("kavo-certificates");
    static const TestCertificates certificates = make(folder.path());
    return certificates;
}

} // namespace testing_support
