// A main() for test programs that use the platform layer: a QApplication
// (offscreen when no platform is set, as during test discovery) so that event
// loops, timers, windows and dialogs work, then every GoogleTest case.
// Windows register in a runtime folder of this test run only
// (XDG_RUNTIME_DIR points at a temporary folder), so parallel test programs
// and real programs of the same user never see each other's captions.
// TALVOR_TEST_SCREEN=WIDTHxHEIGHT in the environment gives the offscreen
// platform one screen of that size.  Link the target platform_test_main to use
// it.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "testing/TempDir.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery runs this program without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    talvor::test::TempDir runtime;
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    // TALVOR_TEST_SCREEN=WIDTHxHEIGHT: the offscreen platform with one
    // screen of that many pixels (named on the command line, which wins over
    // QT_QPA_PLATFORM).
    std::vector<char*> args(argv, argv + argc);
    std::string platform;
    char platformOption[] = "-platform";
    int width = 0, height = 0;
    const char* size = std::getenv("TALVOR_TEST_SCREEN");
    if (size && std::sscanf(size, "%dx%d", &width, &height) == 2) {
        const std::string config = runtime.path() + "/screen.json";
        std::ofstream(config) << "{ \"screens\": [ { \"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": "
                              << width << ", \"height\": " << height << ", \"logicalDpi\": 96 } ] }\n";
        platform = "offscreen:configfile=" + config;
        args.push_back(platformOption);
        args.push_back(platform.data());
    }
    int count = int(args.size());
    args.push_back(nullptr);
    QApplication app(count, args.data());
    return RUN_ALL_TESTS();
}
