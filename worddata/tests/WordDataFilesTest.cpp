/*
 * Tests the tab-separated LAB line writer and reader, and the little-endian byte conversion of
 * float features and 16-bit samples. They also test recordingProblem, which returns an empty text
 * for a usable recording and otherwise a message naming the file at fault. Table-driven tests
 * label each case with SCOPED_TRACE so a failure names it.
 */
#include "worddata/WordDataFiles.h"

#include <filesystem>
#include <functional>

#include "StoreFixture.h"
#include "testing/TempDir.h"
#include "worddata/Recording.h"

#include <gtest/gtest.h>

using namespace talvor;
using namespace talvor::worddata;

TEST(LabFile, LineWithItsTabsAndCrLf)
{
    // Every cell, including an empty last one, is followed by a tab, and the line ends in CR LF.
    EXPECT_EQ(labLine({" 3", " 2", " 41", " 120", "yes"}), " 3\t 2\t 41\t 120\tyes\t\r\n");
    EXPECT_EQ(labLine({" 1", " 0", " 0", " 0", ""}), " 1\t 0\t 0\t 0\t\t\r\n");
}

// The reader must accept CR LF, LF or lone CR line ends, and a missing final line end. It skips
// blank lines, pads short lines with empty cells, drops cells past the fifth and keeps blanks
// inside a name.
TEST(LabFile, ReadsWrittenAndHandEditedLines)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<WordRow> rows;
    };
    const Case cases[] = {
        {"as written", " 1\t 0\t 41\t 0\tone\t\r\n 2\t 1\t 0\t 61\t\t\r\n",
         {{" 1", " 0", " 41", " 0", "one"}, {" 2", " 1", " 0", " 61", ""}}},
        {"LF line ends, no last line end", " 1\t 0\t 41\t 0\tone\t\n 2\t 1\t 5\t 61\ttwo",
         {{" 1", " 0", " 41", " 0", "one"}, {" 2", " 1", " 5", " 61", "two"}}},
        {"lone CR line ends", " 1\t 0\t 41\t 0\tone\t\r 2\t 1\t 5\t 61\ttwo\t\r",
         {{" 1", " 0", " 41", " 0", "one"}, {" 2", " 1", " 5", " 61", "two"}}},
        {"blank lines hold no word", "\r\n 1\t 0\t 41\t 0\tone\t\r\n  \r\n\r\n", {{" 1", " 0", " 41", " 0", "one"}}},
        {"short and long lines", " 1\t 0\r\n 2\t 1\t 0\t 0\ttwo\textra\tmore\t\r\n",
         {{" 1", " 0", "", "", ""}, {" 2", " 1", " 0", " 0", "two"}}},
        {"a name with blanks", " 1\t 0\t 3\t 0\tgood day\t\r\n", {{" 1", " 0", " 3", " 0", "good day"}}},
        {"empty", "", {}},
        // Text only beyond the fifth cell: its five cells are blank, as the
        // line that the writer makes of them, so it is no word either.
        {"only cells beyond the fifth", "\t\t \t\t\tx\r\n 1\t 0\t 3\t 0\ta\t\r\n", {{" 1", " 0", " 3", " 0", "a"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseLabText(c.text), c.rows);
    }
}

TEST(ValueFiles, LittleEndianAndWholeValuesOnly)
{
    const float f[] = {1.0f, -2.5f};
    // In IEEE 754, 1.0f is 0x3f800000 and -2.5f is 0xc0200000, each stored low byte first.
    EXPECT_EQ(featureBytes(f), std::string("\x00\x00\x80\x3f\x00\x00\x20\xc0", 8));
    const std::int16_t s[] = {1, -2, 32767};
    // -2 is 0xfffe and 32767 is 0x7fff, each stored low byte first.
    EXPECT_EQ(sampleBytes(s), std::string("\x01\x00\xfe\xff\xff\x7f", 6));

    // A partial trailing value is not a value.
    EXPECT_EQ(featuresFromBytes(std::string("\x00\x00\x80\x3f\x00\x00\x20", 7)), std::vector<float>{1.0f});
    // Five bytes hold two whole 16-bit values, so the fifth byte is dropped.
    EXPECT_EQ(samplesFromBytes(std::string("\x01\x00\xfe\xff\xff", 5)), (std::vector<std::int16_t>{1, -2}));
    EXPECT_TRUE(featuresFromBytes("").empty());
}

// What makes a recording unusable, each said with the file to blame; the
// words and the features of a usable one are handed out.
TEST(Recording, TellsWhyARecordingCannotBeUsed)
{
    using talvor::worddata::fixture::row;
    using talvor::worddata::fixture::writeRecording;
    talvor::test::TempDir dir;
    const std::vector<WordRow> two = {row(1, " 3", " 0", "one"), row(2, " 4", " 23", "two")};  // 23 + 24 frames
    struct Row {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* why;
    };
    const Row rows[] = {
        {"usable", [&](const std::string& d) { writeRecording(d, "r", two, 47, 47); }, ""},
        {"without .rec", [&](const std::string& d) { writeRecording(d, "r", two, 47, -1); }, ""},
        {"names in another case", [&](const std::string& d) {
             writeRecording(d, "R", two, 47, -1);
             std::filesystem::rename(d + "/R.par", d + "/r.PAR");
         }, ""},
        {"no .lab", [&](const std::string& d) { writeFileWhole(d + "/r.par", std::string(80 * 47, '\0')); },
         "r.lab cannot be read."},
        {"a .lab of no bytes (a take without a word)", [&](const std::string& d) { writeFileWhole(d + "/r.lab", ""); },
         "r.lab holds no words."},
        {"only blank lines", [&](const std::string& d) { writeRecording(d, "r", {WordRow{}}, 47, 47); },
         "r.lab holds no words."},
        {"no .par", [&](const std::string& d) { writeRecording(d, "r", two, -1, 47); }, "r.par is missing."},
        {"a folder for the .par", [&](const std::string& d) {
             writeRecording(d, "r", two, -1, 47);
             std::filesystem::create_directory(d + "/r.par");
         }, "r.par cannot be read."},
        {"word beyond the .par", [&](const std::string& d) { writeRecording(d, "r", two, 36, 47); },
         "line 2 of r.lab: the word's frames lie outside r.par (36 frames)."},
        {"length 0", [&](const std::string& d) { writeRecording(d, "r", {row(1, " 0", " 0", "one")}, 47, 47); },
         "line 1 of r.lab has a length below 1."},
        {"a cell that is no number", [&](const std::string& d) {
             writeRecording(d, "r", {row(1, "three", " 0", "one")}, 47, 47);
         }, "line 1 of r.lab holds a cell that is not a whole number."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The case index (&r - rows) names each case's own folder, so no case sees another's
        // files.
        const std::string d = dir.path() + "/" + std::to_string(&r - rows);
        std::filesystem::create_directories(d);
        r.make(d);
        EXPECT_EQ(recordingProblem(d + "/r"), r.why);
        RecordingContents contents;
        // The result must be the same whether or not contents are asked for.
        EXPECT_EQ(recordingProblem(d + "/r", &contents), r.why);
        // An empty reason marks a usable case. Contents are checked even for the case without
        // .rec, so the words and features do not depend on that file.
        if (*r.why == 0) {
            EXPECT_EQ(contents.words.size(), 2u);
            EXPECT_EQ(contents.words[1].length, 4);
            EXPECT_EQ(contents.words[1].offset, 23);
            // The .par was written with 47, so 47 * 80 = 3760 feature values are expected.
            EXPECT_EQ(contents.features.size(), std::size_t(47 * 80));
        }
    }
}
