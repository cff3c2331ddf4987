// The sanitizer builds' leak suppressions: a leak inside a sound plugin that
// ALSA loaded, and unloaded again as the sound library is let go after a
// failed start, is suppressed by the file scripts/test uses, and only there:
// the same probe without the file is reported (leak detection stays on).  The
// plugin is built as a desktop's are (no frame pointers), so its leak has the
// shape theirs has: taken the fast way, its stack is the allocator and one
// frame in a module that is gone, and no suppression by name can match it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

#include "testing/TempDir.h"

namespace {

struct ProbeRun {
    int exitCode = -1;
    std::string report;  // what the probe wrote to standard error
};

// Runs `command` (a program and its arguments, quoted) with the leak options
// given.
ProbeRun run(const std::string& environment, const std::string& lsanOptions, const std::string& command,
             std::string* said = nullptr)
{
    talvor::test::TempDir dir;
    const std::string out = dir.path() + "/stdout.txt";
    const std::string err = dir.path() + "/stderr.txt";
    const std::string line = environment + " LSAN_OPTIONS='" + lsanOptions + "' ASAN_OPTIONS=detect_leaks=1 " +
                             command + " >'" + out + "' 2>'" + err + "'";
    const int status = std::system(line.c_str());
    ProbeRun r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream e(err);
    r.report.assign(std::istreambuf_iterator<char>(e), {});
    if (said) {
        std::ifstream o(out);
        said->assign(std::istreambuf_iterator<char>(o), {});
    }
    return r;
}

ProbeRun runProbe(const std::string& lsanOptions)
{
    return run("", lsanOptions, std::string("'") + TALVOR_PLUGIN_PROBE + "' '" + TALVOR_PLUGIN + "'");
}

std::string suppressionsFile()
{
    return std::string(std::getenv("TALVOR_SOURCE_DIR")) + "/scripts/lsan-suppressions.txt";
}

}  // namespace

TEST(SoundPluginLeaks, SuppressedByTheSoundLibrariesNamesOnly)
{
#ifndef TALVOR_SANITIZED
    GTEST_SKIP() << "leak detection runs in the sanitizer build (TALVOR_SANITIZE=1)";
#else
    const std::string suppressions = suppressionsFile();
    const ProbeRun suppressed = runProbe("suppressions=" + suppressions);
    EXPECT_EQ(suppressed.exitCode, 0) << "a plugin's leak was reported:\n" << suppressed.report;

    const ProbeRun plain = runProbe("");
    EXPECT_NE(plain.exitCode, 0) << "the plugin's leak is not seen at all: the test proves nothing";
    EXPECT_NE(plain.report.find("libasound"), std::string::npos) << "its stack names no sound library:\n"
                                                                  << plain.report;

    // Taken the fast way, the stack is the one a desktop's plugin leaves: the
    // allocator, then a module that is no longer there; nothing the file
    // names, so the file cannot match it.
    const ProbeRun fast = runProbe("suppressions=" + suppressions + ":fast_unwind_on_malloc=1");
    EXPECT_NE(fast.exitCode, 0);
    EXPECT_NE(fast.report.find("(<unknown module>)"), std::string::npos) << fast.report;
    EXPECT_EQ(fast.report.find("libasound"), std::string::npos) << fast.report;
#endif
}

// The whole way: a program whose default sound device is the leaking plugin
// starts the sound input, which fails; the sound library is let go (so that
// the next recording looks for devices afresh), ALSA unloads the plugin, and
// its leak is reported at exit unless the file is used.
TEST(SoundPluginLeaks, AFailedSoundStartIsCleanWithTheSuppressions)
{
#ifndef TALVOR_SANITIZED
    GTEST_SKIP() << "leak detection runs in the sanitizer build (TALVOR_SANITIZE=1)";
#else
    talvor::test::TempDir dir;
    const std::string config = dir.path() + "/asound.conf";
    {
        std::ofstream c(config);
        c << "pcm.!default { type talvorleak }\n"
          << "pcm_type.talvorleak { lib \"" << TALVOR_PLUGIN << "\" }\n";
    }
    const std::string environment = "ALSA_CONFIG_PATH='" + config + "'";
    const std::string probe = std::string("'") + TALVOR_TEST_PEER + "' --sound-probe";
    std::string said;
    const ProbeRun suppressed = run(environment, "suppressions=" + suppressionsFile(), probe, &said);
    EXPECT_NE(said.find("TALVOR_AUDIO_IN=path.wav"), std::string::npos) << "the start did not fail: " << said;
    EXPECT_EQ(suppressed.exitCode, 0) << suppressed.report;

    const ProbeRun plain = run(environment, "", probe);
    EXPECT_NE(plain.exitCode, 0) << "the plugin's leak is not seen: the test proves nothing";
    EXPECT_NE(plain.report.find("(<unknown module>)"), std::string::npos) << plain.report;
#endif
}
