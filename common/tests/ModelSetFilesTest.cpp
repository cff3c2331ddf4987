// Model files replaced as one set: a refused rename puts the old set back,
// a kill at any step of a replacement or of its completion leaves the old set
// or the new one to the next reader, nothing hidden stays behind, and a
// journal that cannot be read, or a reader that cannot complete it, changes
// nothing and refuses the set.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "common/FileNames.h"
#include "common/ModelSetFiles.h"
#include "FolderFaults.h"
#include "testing/TempDir.h"

namespace talvor {
namespace {

namespace fs = std::filesystem;

using test::folderContents;

// Empties the folder and writes `contents` into it.
void resetFolder(const std::string& folder, const std::map<std::string, std::string>& contents)
{
    // remove_all also clears folders put where files belong, such as a journal turned into a
    // folder.
    for (const auto& e : fs::directory_iterator(folder))
        fs::remove_all(e.path());
    for (const auto& [name, bytes] : contents)
        writeFileWhole(joinPath(folder, name), bytes);
}

// Shows each entry with its first 40 bytes in failure messages.
std::string describe(const std::map<std::string, std::string>& contents)
{
    std::string text;
    for (const auto& [name, bytes] : contents)
        text += "\n  " + name + ": " + bytes.substr(0, 40);
    return text;
}

class ModelSet : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path().empty());
        // Each model starts as "old <name>", and us1.LB is a file outside the set that must
        // survive every replacement unchanged.
        for (const char* name : {"one.mod", "two.mod", "three.mod"})
            ASSERT_TRUE(writeFileWhole(joinPath(dir.path(), name), std::string("old ") + name));
        ASSERT_TRUE(writeFileWhole(joinPath(dir.path(), "us1.LB"), "a word set"));
        // The snapshot every test compares against; tests that change the starting folder update
        // it.
        before = folderContents(dir.path());
    }
    // Clears the rename hook so a test that set one leaves later tests untouched.
    void TearDown() override { setModelSetRenameHookForTesting({}); }

    // The new set: the three models again and one that had no model before.
    std::vector<ModelFileBytes> newSet() const
    {
        // four.mod comes before three.mod, so the rename hook's index 2 is a model with no old
        // file and index 3 is three.mod.
        return {{"one.mod", "new one"}, {"two.mod", "new two"}, {"four.mod", "new four"}, {"three.mod", "new three"}};
    }
    std::map<std::string, std::string> afterNewSet() const
    {
        // The old entries overlaid with the new bytes, plus four.mod; us1.LB stays as it was.
        std::map<std::string, std::string> m = before;
        for (const ModelFileBytes& f : newSet())
            m[f.name] = f.bytes;
        return m;
    }

    // A writer killed just before it renamed the new two.mod over the old:
    // one.mod is new, the others old, with the journal and every copy.
    void killWriterBeforeTwo()
    {
        // Staged copies are named ".<model>.new"; one.mod comes first in newSet, so its rename has
        // already happened when the kill comes.
        ASSERT_TRUE(test::killedIn(test::killBeforeRenameOf(".two.mod.new"),
                                   [&] { replaceModelSet(dir.path(), newSet()); }));
        ASSERT_EQ(folderContents(dir.path()).at("one.mod"), "new one");
        ASSERT_EQ(folderContents(dir.path()).at("two.mod"), "old two.mod");
    }

    talvor::test::TempDir dir;
    std::map<std::string, std::string> before;
};

TEST_F(ModelSet, ReplacesTheSetAndLeavesNothingHidden)
{
    std::string error;
    ASSERT_TRUE(replaceModelSet(dir.path(), newSet(), &error)) << error;
    EXPECT_EQ(folderContents(dir.path()), afterNewSet());
}

TEST_F(ModelSet, ARefusedRenameLeavesTheOldSetByteForByte)
{
    // Each index of the rename hook is refused once with EACCES; the error must name the model at
    // that index, and the folder must match the snapshot, so the earlier renames were put back.
    for (std::size_t failing = 0; failing < newSet().size(); ++failing) {
        SCOPED_TRACE(failing);
        setModelSetRenameHookForTesting([failing](std::size_t k) { return k == failing ? EACCES : 0; });
        std::string error;
        EXPECT_FALSE(replaceModelSet(dir.path(), newSet(), &error));
        EXPECT_NE(error.find(newSet()[failing].name), std::string::npos) << error;
        EXPECT_EQ(folderContents(dir.path()), before);
    }
    // A folder where a model belongs refuses its rename for real.
    setModelSetRenameHookForTesting({});
    // Renaming a file over a folder fails in the operating system itself (EISDIR), so this refusal
    // needs no hook.
    fs::remove(joinPath(dir.path(), "three.mod"));
    fs::create_directory(joinPath(dir.path(), "three.mod"));
    // The snapshot now records three.mod as "<folder>".
    before = folderContents(dir.path());
    std::string error;
    EXPECT_FALSE(replaceModelSet(dir.path(), newSet(), &error));
    EXPECT_EQ(folderContents(dir.path()), before);
}

TEST_F(ModelSet, AWriterKilledAtAnyRenameLeavesTheNewSetToItsNextReader)
{
    for (std::size_t killedAt = 0; killedAt < newSet().size(); ++killedAt) {
        SCOPED_TRACE(killedAt);
        ASSERT_EQ(folderContents(dir.path()), before);
        // Forks by hand because the kill comes from the rename hook rather than from FolderFaults.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setModelSetRenameHookForTesting([killedAt](std::size_t k) {
                if (k == killedAt)
                    ::raise(SIGKILL);
                return 0;
            });
            replaceModelSet(dir.path(), newSet());
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child must have died of a signal rather than returned.
        ASSERT_TRUE(WIFSIGNALED(status));
        // Half renamed on disk; the next reader completes the set first.
        { const ModelSetReading reading(dir.path()); }
        EXPECT_EQ(folderContents(dir.path()), afterNewSet());
        // Back to the old set for the next case.
        for (const auto& [name, bytes] : before)
            ASSERT_TRUE(writeFileWhole(joinPath(dir.path(), name), bytes));
        // four.mod has no old bytes, so it is removed rather than rewritten.
        fs::remove(joinPath(dir.path(), "four.mod"));
    }
}

TEST_F(ModelSet, AKillAtAnyStepOfAReplacementOrOfItsCompletionLeavesTheOldSetOrTheNewOne)
{
    const std::string folder = dir.path();
    // Each row's run refers to one of these two, and both outlive the rows.
    const std::function<void()> writer = [&] { replaceModelSet(folder, newSet()); };
    const std::function<void()> reader = [&] { const ModelSetReading reading(folder); };
    // The staged three.mod's rename is refused, so the writer rolls back instead of finishing.
    const test::FolderFaults threeRefused = test::renameRefused(".three.mod.new", EACCES);
    test::FolderFaults rollBackKilled = threeRefused;
    // This also kills the rolling-back writer before it restores two.mod from its .old copy,
    // leaving a recorded roll-back for a reader to finish.
    rollBackKilled.killBeforeRenameOf = ".two.mod.old";
    struct Row {
        const char* name;
        std::optional<test::FolderFaults> killedWriter;  // how a writer was killed before the row's run
        test::FolderFaults faults;                       // the run's faults besides its kill
        const std::function<void()>& run;
        bool endsNew;  // what the run leaves when no kill stops it
    };
    const Row rows[] = {
        {"a writer going forward", std::nullopt, {}, writer, true},
        {"a writer rolling back (its rename of three.mod refused)", std::nullopt, threeRefused, writer, false},
        {"a reader completing a writer's renames", test::killBeforeRenameOf(".two.mod.new"), {}, reader, true},
        {"a reader turning a completion back (its rename of three.mod refused)",
         test::killBeforeRenameOf(".two.mod.new"), threeRefused, reader, false},
        {"a reader completing a writer's roll-back", rollBackKilled, {}, reader, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int oldSets = 0;
        // Each step kills the run before one later counted call; once a run is no longer killed it
        // has passed all its calls, so the end state is checked and the loop stops, with 200 as
        // the bound.
        for (long step = 0; step < 200; ++step) {
            SCOPED_TRACE("killed at step " + std::to_string(step));
            // Each step starts again from the old set, and rows with killedWriter first reproduce
            // that writer's interrupted state.
            resetFolder(folder, before);
            if (row.killedWriter) {
                ASSERT_TRUE(test::killedIn(*row.killedWriter, writer));
            }
            test::FolderFaults faults = row.faults;
            faults.killAt = step;
            // killAt counts only the run's own calls after arming, so step 0 kills before its
            // first rename, link or unlink.
            const bool killed = test::killedIn(faults, row.run);
            {
                // Whatever the kill left, the next reader must succeed, and its completion is what
                // the snapshot below shows.
                const ModelSetReading next(folder);
                EXPECT_TRUE(next.ok()) << next.error();
            }
            const std::map<std::string, std::string> now = folderContents(folder);
            if (!killed) {
                EXPECT_EQ(now, row.endsNew ? afterNewSet() : before) << describe(now);
                break;
            }
            // Counts the kills after which the folder holds the old set.
            oldSets += now == before;
            EXPECT_TRUE(now == before || now == afterNewSet()) << "a mix of two sets:" << describe(now);
        }
        // A roll-back, once recorded, is what every later kill leaves.
        if (!row.endsNew) {
            // At least one kill must leave the old set, so the roll-back is reached within the
            // steps tried.
            EXPECT_GT(oldSets, 0);
        }
    }
}

// A writer whose rename fails and whose journal cannot then be turned back
// touches nothing more: the journal still goes forward, the writer says so,
// and the next reader completes the new set.
TEST_F(ModelSet, AWriterThatCannotRecordItsRollBackLeavesTheSetGoingForward)
{
    const std::string folder = dir.path();
    // The writer's rename of its staged three.mod fails with EIO, which starts a roll-back.
    test::FolderFaults faults = test::renameRefused(".three.mod.new", EIO);
    // Renames whose source is .models.unfinished are refused too, so the journal cannot be turned
    // into a roll-back.
    faults.failRenameOf.push_back(".models.unfinished");
    std::string error;
    // The child's error reaches the parent only through why.txt; the assertion requires only that
    // the child was not killed.
    ASSERT_FALSE(test::killedIn(faults, [&] {
        std::string why;
        const bool ok = replaceModelSet(folder, newSet(), &why);
        writeFileWhole(joinPath(folder, "why.txt"), why);
        ::_exit(ok ? 1 : 0);
    }));
    ASSERT_TRUE(readFileWhole(joinPath(folder, "why.txt"), &error));
    fs::remove(joinPath(folder, "why.txt"));
    // rfind from position 0 matches only at the start, so the error must begin with the failed
    // write of three.mod.
    EXPECT_EQ(error.rfind("Cannot write " + joinPath(folder, "three.mod") + ": " + std::strerror(EIO), 0), 0u) << error;
    EXPECT_NE(error.find("was cut off while it was replaced"), std::string::npos) << error;
    // The journal is still in place and no roll-back record appears.
    EXPECT_TRUE(fs::exists(joinPath(folder, ".models.unfinished")));
    EXPECT_FALSE(fs::exists(joinPath(folder, ".models.unfinished.rollback")));
    {
        // The reader finishes the set forward, as the journal still directs.
        const ModelSetReading reading(folder);
        EXPECT_TRUE(reading.ok()) << reading.error();
    }
    EXPECT_EQ(folderContents(folder), afterNewSet()) << describe(folderContents(folder));
}

TEST_F(ModelSet, AJournalThatCannotBeReadOrDoesNotMatchChangesNothingAndTheSetIsReportedDamaged)
{
    const std::string folder = dir.path();
    const std::string journalPath = joinPath(folder, ".models.unfinished");
    // Produces a real writer's journal, killed with one.mod renamed and the rest old.
    killWriterBeforeTwo();
    std::string journal;
    ASSERT_TRUE(readFileWhole(journalPath, &journal));
    // The same journal with every LF line end turned into CR LF.
    std::string crlf;
    for (char c : journal)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // A fixed seed gives the same 300 bytes on every run.
    std::mt19937 rng(39);
    std::string random(300, '\0');
    for (char& c : random)
        c = char(rng());
    // An ASSERT inside the lambda returns only from the lambda, not from the test.
    auto put = [&](const std::string& bytes) { ASSERT_TRUE(writeFileWhole(journalPath, bytes)); };
    struct Row {
        const char* name;
        std::function<void()> damage;
    };
    const Row rows[] = {
        {"emptied", [&] { put(""); }},
        {"cut in the middle of a line", [&] { put(journal.substr(0, journal.size() / 2)); }},
        {"cut after a line", [&] { put(journal.substr(0, journal.rfind('\n', journal.size() - 2) + 1)); }},
        {"random bytes", [&] { put(random); }},
        {"CR LF line ends", [&] { put(crlf); }},
        {"oversized", [&] { put(journal + std::string(std::size_t(2) << 20, 'x')); }},
        {"a folder in its place",
         [&] {
             fs::remove(journalPath);
             fs::create_directory(journalPath);
             // The folder holds a copy of the journal, so only the entry's type is wrong.
             ASSERT_TRUE(writeFileWhole(journalPath + "/x", journal));
         }},
        {"left over a clean set beside a staged copy that cannot be renamed",
         [&] {
             // Starts from the whole old set with a valid journal, but a folder at .two.mod.new
             // blocks the rename the journal calls for.
             resetFolder(folder, before);
             put(journal);
             fs::create_directory(joinPath(folder, ".two.mod.new"));
             ASSERT_TRUE(writeFileWhole(joinPath(folder, ".two.mod.new/x"), "x"));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row damages a fresh writer kill; rows that need a different start reset the folder
        // again inside damage.
        resetFolder(folder, before);
        killWriterBeforeTwo();
        row.damage();
        // The state that both the refusing reader and the refusing writer must leave unchanged.
        const std::map<std::string, std::string> damaged = folderContents(folder);
        {
            const ModelSetReading reading(folder);
            EXPECT_FALSE(reading.ok());
            EXPECT_NE(reading.error().find("The model set in " + folder + " is damaged"), std::string::npos)
                << reading.error();
        }
        EXPECT_TRUE(folderContents(folder) == damaged) << describe(folderContents(folder));
        std::string error;
        // The writer must refuse as well rather than write over a damaged set.
        EXPECT_FALSE(replaceModelSet(folder, newSet(), &error));
        EXPECT_NE(error.find("is damaged"), std::string::npos) << error;
        EXPECT_TRUE(folderContents(folder) == damaged) << describe(folderContents(folder));
    }
}

TEST_F(ModelSet, AReaderThatMayNotWriteRefusesAnUnfinishedSetAndChangesNothing)
{
    const std::string folder = dir.path();
    struct Row {
        const char* name;
        test::FolderFaults killed;  // how the writer was killed
        bool refused;               // the set is not whole: refused, else read as it is
    };
    const Row rows[] = {
        {"a writer killed between its renames", test::killBeforeRenameOf(".two.mod.new"), true},
        {"a writer killed after its last rename", test::killBeforeRemovalOf(".models.unfinished"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        resetFolder(folder, before);
        ASSERT_TRUE(test::killedIn(row.killed, [&] { replaceModelSet(folder, newSet()); }));
        const std::map<std::string, std::string> cutOff = folderContents(folder);
        std::string why;
        // The reader returns either the reading's error or the bytes of the four models, each
        // followed by ';'.
        const std::optional<std::string> reading = test::readWithoutWriteAccess(
            folder,
            [&] {
                const ModelSetReading r(folder);
                if (!r.ok())
                    return r.error();
                std::string models;
                for (const char* name : {"one.mod", "two.mod", "three.mod", "four.mod"}) {
                    std::string bytes;
                    readFileWhole(joinPath(folder, name), &bytes);
                    models += bytes + ";";
                }
                return models;
            },
            &why);
        // Skipped rather than failed where the platform offers no such reader.
        if (!reading)
            GTEST_SKIP() << "no reader without write access: " << why;
        if (row.refused) {
            EXPECT_NE(reading->find("The model set in " + folder + " was cut off"), std::string::npos) << *reading;
            EXPECT_NE(reading->find("Run the trainer or the HMM viewer as the owner of " + folder), std::string::npos)
                << *reading;
        } else {
            // With only the journal left, the reader without write access still sees the whole new
            // set.
            EXPECT_EQ(*reading, "new one;new two;new three;new four;");
        }
        // The reader without write access changed nothing, not even the journal.
        EXPECT_EQ(folderContents(folder), cutOff);
        // The folder's owner completes it.
        {
            // A reading by the folder's owner completes the set that the other reader refused or
            // left.
            const ModelSetReading r(folder);
            EXPECT_TRUE(r.ok()) << r.error();
        }
        EXPECT_EQ(folderContents(folder), afterNewSet());
    }
}

TEST_F(ModelSet, LeftoversOfAWriterKilledBeforeItsJournalAreRemoved)
{
    // What a writer killed while it staged and kept the models leaves.
    ASSERT_TRUE(writeFileWhole(joinPath(dir.path(), ".one.mod.new"), "half a training"));
    // ::link here reaches the wrapper in FolderFaults.cpp, which passes the call on because
    // nothing is armed in this process.
    ASSERT_EQ(::link(joinPath(dir.path(), "two.mod").c_str(), joinPath(dir.path(), ".two.mod.old").c_str()), 0);
    // Hidden files of others stay.
    ASSERT_TRUE(writeFileWhole(joinPath(dir.path(), ".keep"), ""));
    before[".keep"] = "";
    { const ModelSetReading reading(dir.path()); }
    EXPECT_EQ(folderContents(dir.path()), before);
}

TEST_F(ModelSet, ASetOfNoModelsChangesNothingAndLeavesTheFolderReadable)
{
    std::string error;
    // An empty set succeeds and leaves the folder as it was.
    EXPECT_TRUE(replaceModelSet(dir.path(), {}, &error)) << error;
    EXPECT_EQ(folderContents(dir.path()), before);
    const ModelSetReading reading(dir.path());
    EXPECT_TRUE(reading.ok()) << reading.error();
}

TEST_F(ModelSet, RefusesNamesOutsideTheFolder)
{
    // A parent-relative path, a hidden name, notes.txt and an empty name must each be refused with
    // a message and without touching the folder.
    for (const char* name : {"../one.mod", ".hidden.mod", "notes.txt", ""}) {
        SCOPED_TRACE(name);
        std::string error;
        const std::vector<ModelFileBytes> files{{name, "x"}};
        EXPECT_FALSE(replaceModelSet(dir.path(), files, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(folderContents(dir.path()), before);
    }
}

}  // namespace
}  // namespace talvor
