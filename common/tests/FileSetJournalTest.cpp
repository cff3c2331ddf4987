// A journal beside files it did not write: a backup restored over a newer
// set, a folder copied in the middle of a save, a journal that is a link.
// The next reader completes a save only when every file it would remove,
// replace or put in place is one the save staged or kept; otherwise the set
// is damaged and nothing in the folder moves.  Saves cut off by a kill still
// go forward or back as their journal says.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "FolderFaults.h"
#include "common/FileNames.h"
#include "common/ModelSetFiles.h"
#include "common/WordSetFile.h"
#include "testing/TempDir.h"

namespace talvor {
namespace {

namespace fs = std::filesystem;
using Contents = std::map<std::string, std::string>;
using test::folderContents;

void clearFolder(const std::string& folder)
{
    for (const auto& e : fs::directory_iterator(folder))
        fs::remove_all(e.path());
}

void putContents(const std::string& folder, const Contents& contents)
{
    clearFolder(folder);
    for (const auto& [name, bytes] : contents)
        ASSERT_TRUE(writeFileWhole(joinPath(folder, name), bytes));
}

std::string describe(const Contents& contents)
{
    std::string text;
    for (const auto& [name, bytes] : contents)
        text += "\n  " + name + ": " + bytes.substr(0, 40);
    return text;
}

// Copies one file as a backup tool does: a file of its own (a hard link is
// not kept), with its time of last change when keepTime.
void copyFile(const std::string& from, const std::string& to, bool keepTime)
{
    std::string bytes;
    ASSERT_TRUE(readFileWhole(from, &bytes)) << from;
    ASSERT_TRUE(writeFileWhole(to, bytes)) << to;
    struct stat st;
    ASSERT_EQ(::stat(from.c_str(), &st), 0);
    if (keepTime) {
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, to.c_str(), times, 0), 0) << std::strerror(errno);
    }
}

// Copies the files of `from` into `to`; names present in `to` stay as they
// are when keepPresent (a restore that does not overwrite newer files).
void copyFiles(const std::string& from, const std::string& to, bool keepTimes, bool keepPresent)
{
    for (const auto& e : fs::directory_iterator(from)) {
        const std::string name = e.path().filename().string();
        if (keepPresent && fs::exists(fs::symlink_status(joinPath(to, name))))
            continue;
        copyFile(e.path().string(), joinPath(to, name), keepTimes);
    }
}

// A journal as the first version of the writer wrote it: "new NAME" and
// "old NAME", with nothing that identifies the files.
std::string firstVersion(const std::string& journal)
{
    std::string out;
    std::size_t pos = 0;
    for (std::size_t line = 0; pos < journal.size(); ++line) {
        const std::size_t end = journal.find('\n', pos);
        std::string text = journal.substr(pos, end - pos);
        pos = end + 1;
        if (line == 0) {
            EXPECT_EQ(text, "talvor file set journal 2");
            text = "talvor file set journal 1";
        } else if (text != "end") {
            const std::string kind = text.substr(0, 4);
            std::string rest = text.substr(4);
            for (int field = 0; field < (kind == "old " ? 6 : 3); ++field)
                rest = rest.substr(rest.find(' ') + 1);
            text = kind + rest;
        }
        out += text + "\n";
    }
    return out;
}

// Waits until a file written now gets a later time of last change than
// `path` has (file times move by clock ticks of a few milliseconds).
void waitForALaterFileTime(const std::string& folder, const std::string& path)
{
    struct stat was;
    ASSERT_EQ(::stat(path.c_str(), &was), 0);
    const std::string probe = joinPath(folder, "probe");
    for (;;) {
        ASSERT_TRUE(writeFileWhole(probe, "", nullptr, FileFlush::Skip));
        struct stat now;
        ASSERT_EQ(::stat(probe.c_str(), &now), 0);
        fs::remove(probe);
        if (now.st_mtim.tv_sec != was.st_mtim.tv_sec || now.st_mtim.tv_nsec != was.st_mtim.tv_nsec)
            return;
    }
}

class StaleJournal : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path().empty());
        ASSERT_FALSE(backupDir.path().empty());
    }

    // Models: the old set, the save that replaces it (four.mod had none
    // before) and a later set trained after the save.  A word set sits in
    // the folder too; it is no model.
    const Contents oldSet{
        {"one.mod", "old one"}, {"two.mod", "old two"}, {"three.mod", "old three"}, {"us1.LB", "a word set"}};
    const std::vector<ModelFileBytes> save{
        {"one.mod", "new one"}, {"two.mod", "new two"}, {"four.mod", "new four"}, {"three.mod", "new three"}};
    const std::vector<ModelFileBytes> laterSave{
        {"one.mod", "later one"}, {"two.mod", "later two"}, {"three.mod", "later three"}, {"four.mod", "later four"}};
    Contents afterSave() const
    {
        Contents c = oldSet;
        for (const ModelFileBytes& f : save)
            c[f.name] = f.bytes;
        return c;
    }

    std::string folder() const { return dir.path(); }
    std::string at(const std::string& name) const { return joinPath(folder(), name); }

    // The old set, then the save killed before its rename of two.mod: one.mod
    // renamed in, the other new models staged, every old one kept.
    void saveCutOff()
    {
        putContents(folder(), oldSet);
        ASSERT_TRUE(test::killedIn(test::killBeforeRenameOf(".two.mod.new"),
                                   [&] { replaceModelSet(folder(), save); }));
    }
    // The old set, then the save whose rename of three.mod is refused, killed
    // in its roll-back before it puts two.mod back: one.mod and two.mod still
    // new with their kept copies, four.mod removed, three.mod never renamed.
    void rollBackCutOff()
    {
        putContents(folder(), oldSet);
        cutOffInRollBack();
    }
    void cutOffInRollBack()
    {
        test::FolderFaults faults = test::renameRefused(".three.mod.new", EACCES);
        faults.killBeforeRenameOf = ".two.mod.old";
        ASSERT_TRUE(test::killedIn(faults, [&] { replaceModelSet(folder(), save); }));
        ASSERT_TRUE(fs::exists(at(".models.unfinished.rollback")));
    }
    // The first save into a folder of no models, its rename of three.mod
    // refused, killed in its roll-back before it removes four.mod: a
    // roll-back journal whose every line is "new", one, two and four in place.
    void firstSaveRollBackCutOff()
    {
        putContents(folder(), {{"us1.LB", "a word set"}});
        test::FolderFaults faults = test::renameRefused(".three.mod.new", EACCES);
        faults.killBeforeRemovalOf = "four.mod";
        ASSERT_TRUE(test::killedIn(faults, [&] { replaceModelSet(folder(), save); }));
        ASSERT_EQ(folderContents(folder()).at("four.mod"), "new four");
    }

    // The folder as a backup takes it (times kept, hard links not).
    void backUp()
    {
        clearFolder(backupDir.path());
        copyFiles(folder(), backupDir.path(), true, false);
    }
    // The folder read (the cut-off save completed), then saved again.
    void completedAndSavedAgain(const std::vector<ModelFileBytes>& again)
    {
        { const ModelSetReading reading(folder()); }
        ASSERT_FALSE(fs::exists(at(".models.unfinished")));
        ASSERT_FALSE(fs::exists(at(".models.unfinished.rollback")));
        std::string error;
        ASSERT_TRUE(replaceModelSet(folder(), again, &error)) << error;
    }
    // The backed-up journal alone put back beside the folder's files.
    void journalPutBack(const std::string& journal)
    {
        copyFile(joinPath(backupDir.path(), journal), at(journal), true);
    }
    // The journal rewritten; the files it names keep their times.
    void journalRewritten(const std::string& journal, const std::function<std::string(const std::string&)>& how)
    {
        std::string text;
        ASSERT_TRUE(readFileWhole(at(journal), &text));
        ASSERT_TRUE(writeFileWhole(at(journal), how(text)));
    }
    void changed(const std::string& name) { ASSERT_TRUE(writeFileWhole(at(name), "changed by hand")); }

    // Word sets: us1.LB / us1.PR of two words of 2 features.
    bool saveWords(float value, std::string* error = nullptr)
    {
        const std::vector<WordSetEntry> words{{0, 5, 3, 0}, {1, 6, 2, 0}};
        return writeWordSet(at("us1.LB"), at("us1.PR"), words, 2, std::vector<float>(10, value),
                            LabelFileSpacing::WordSet, error);
    }
    // The first save of the pair, its label file's rename refused, killed in
    // its roll-back before it removes the feature file renamed in.
    void firstWordSaveRollBackCutOff()
    {
        clearFolder(folder());
        test::FolderFaults faults = test::renameRefused(".us1.LB.new", EACCES);
        faults.killBeforeRemovalOf = "us1.PR";
        ASSERT_TRUE(test::killedIn(faults, [&] { saveWords(1.0f); }));
        ASSERT_TRUE(fs::exists(at("us1.PR")));
        ASSERT_TRUE(fs::exists(at(".us1.LB.unfinished.rollback")));
    }

    talvor::test::TempDir dir, backupDir;
};

TEST_F(StaleJournal, ACompletionRemovesOrMovesOnlyFilesItsSaveStagedOrKept)
{
    enum class Set { Models, Words };
    struct Row {
        const char* name;
        Set set;
        std::function<void()> craft;
        std::optional<Contents> after;  // what the completion leaves; none: damaged, nothing changes
        const char* journal = "";       // damaged: the journal named
    };
    const char* const forward = ".models.unfinished";
    const char* const back = ".models.unfinished.rollback";
    const char* const wordsBack = ".us1.LB.unfinished.rollback";
    const Contents noModels{{"us1.LB", "a word set"}};
    Contents linkedOldSet = oldSet;
    linkedOldSet["one.mod"] = "shared one";
    const Row rows[] = {
        // Saves cut off by a kill, in the folder they were cut off in.
        {"a save cut off between its renames goes forward", Set::Models, [&] { saveCutOff(); }, afterSave()},
        {"a save cut off in its roll-back goes back", Set::Models, [&] { rollBackCutOff(); }, oldSet},
        {"a first save cut off in its roll-back removes what it put there", Set::Models,
         [&] { firstSaveRollBackCutOff(); }, noModels},
        {"a first save of a word set cut off in its roll-back removes what it put there", Set::Words,
         [&] { firstWordSaveRollBackCutOff(); }, Contents{}},
        {"a save over a model that is a symbolic link, cut off in its roll-back, goes back", Set::Models,
         [&] {
             putContents(folder(), oldSet);
             ASSERT_TRUE(writeFileWhole(joinPath(backupDir.path(), "shared.mod"), "shared one"));
             fs::remove(at("one.mod"));
             fs::create_symlink(joinPath(backupDir.path(), "shared.mod"), at("one.mod"));
             cutOffInRollBack();
         },
         linkedOldSet},

        // A folder copied in the middle of a save: with its times it is the
        // same save; without them, its files cannot be told.
        {"a copy with times of a save cut off between its renames goes forward", Set::Models,
         [&] {
             saveCutOff();
             backUp();
             clearFolder(folder());
             copyFiles(backupDir.path(), folder(), true, false);
         },
         afterSave()},
        {"a copy with times of a save cut off in its roll-back goes back", Set::Models,
         [&] {
             rollBackCutOff();
             backUp();
             clearFolder(folder());
             copyFiles(backupDir.path(), folder(), true, false);
         },
         oldSet},
        {"a copy without times of a save cut off between its renames", Set::Models,
         [&] {
             saveCutOff();
             backUp();
             clearFolder(folder());
             copyFiles(backupDir.path(), folder(), false, false);
         },
         std::nullopt, forward},

        // The journal of a first save's roll-back beside a whole later set.
        {"a first save's roll-back journal beside a later set", Set::Models,
         [&] {
             firstSaveRollBackCutOff();
             backUp();
             completedAndSavedAgain(laterSave);
             journalPutBack(back);
         },
         std::nullopt, back},
        {"a first save's roll-back journal beside a later save of the same bytes", Set::Models,
         [&] {
             firstSaveRollBackCutOff();
             backUp();
             waitForALaterFileTime(folder(), at(back));
             completedAndSavedAgain(save);
             journalPutBack(back);
         },
         std::nullopt, back},
        {"a first save's roll-back journal beside a later word set", Set::Words,
         [&] {
             firstWordSaveRollBackCutOff();
             backUp();
             WordSet read;
             readWordSet(at("us1.LB"), at("us1.PR"), 2, &read);
             ASSERT_TRUE(folderContents(folder()).empty());
             ASSERT_TRUE(saveWords(3.0f));
             journalPutBack(wordsBack);
         },
         std::nullopt, wordsBack},
        {"a roll-back journal that is a symbolic link, beside the files it names", Set::Models,
         [&] {
             firstSaveRollBackCutOff();
             fs::rename(at(back), joinPath(backupDir.path(), "journal"));
             fs::create_symlink(joinPath(backupDir.path(), "journal"), at(back));
         },
         std::nullopt, back},

        // A backup taken in the middle of a save, restored over the later set.
        {"a backup of a roll-back restored over a later set, keeping the later files", Set::Models,
         [&] {
             rollBackCutOff();
             backUp();
             completedAndSavedAgain(laterSave);
             copyFiles(backupDir.path(), folder(), true, true);
         },
         std::nullopt, back},
        {"a backup of a roll-back restored over a later set, overwriting it", Set::Models,
         [&] {
             rollBackCutOff();
             backUp();
             completedAndSavedAgain(laterSave);
             copyFiles(backupDir.path(), folder(), true, false);
         },
         std::nullopt, back},
        {"a backup of a save going forward restored over a later set, keeping the later files", Set::Models,
         [&] {
             saveCutOff();
             backUp();
             completedAndSavedAgain(laterSave);
             copyFiles(backupDir.path(), folder(), true, true);
         },
         std::nullopt, forward},

        // One file of each kind changed after the cut.
        {"going forward: a model renamed in, changed", Set::Models, [&] {
             saveCutOff();
             changed("one.mod");
         },
         std::nullopt, forward},
        {"going forward: a model not renamed yet, changed", Set::Models, [&] {
             saveCutOff();
             changed("two.mod");
         },
         std::nullopt, forward},
        {"going forward: a staged new model, changed", Set::Models, [&] {
             saveCutOff();
             changed(".four.mod.new");
         },
         std::nullopt, forward},
        {"going forward: a kept model, changed", Set::Models, [&] {
             saveCutOff();
             changed(".one.mod.old");
         },
         std::nullopt, forward},
        {"rolling back: a model renamed in over a kept one, changed", Set::Models,
         [&] {
             rollBackCutOff();
             changed("one.mod");
         }, std::nullopt, back},
        {"rolling back: a model renamed in with none before, changed", Set::Models,
         [&] {
             firstSaveRollBackCutOff();
             changed("two.mod");
         }, std::nullopt, back},

        // Journals of the first version: completed only where no step
        // removes or replaces a file they cannot tell.
        {"first version: a save cut off between its renames goes forward", Set::Models,
         [&] {
             saveCutOff();
             journalRewritten(forward, firstVersion);
         }, afterSave()},
        {"first version: a roll-back before any rename goes back", Set::Models,
         [&] {
             // Cut off before its first rename, its journal turned to a
             // roll-back as a writer does when that rename fails.
             putContents(folder(), oldSet);
             ASSERT_TRUE(test::killedIn(test::killBeforeRenameOf(".one.mod.new"),
                                        [&] { replaceModelSet(folder(), save); }));
             fs::rename(at(forward), at(back));
             journalRewritten(back, firstVersion);
         },
         oldSet},
        {"first version: a roll-back that would put a kept model back over a renamed one", Set::Models,
         [&] {
             rollBackCutOff();
             journalRewritten(back, firstVersion);
         }, std::nullopt, back},
        {"first version: a first save's roll-back journal beside a later set", Set::Models,
         [&] {
             firstSaveRollBackCutOff();
             backUp();
             completedAndSavedAgain(laterSave);
             journalPutBack(back);
             journalRewritten(back, firstVersion);
         },
         std::nullopt, back},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.craft();
        if (::testing::Test::HasFatalFailure())
            return;
        const Contents before = folderContents(folder());
        std::string error;
        bool ok = false;
        if (row.set == Set::Models) {
            const ModelSetReading reading(folder());
            ok = reading.ok();
            error = reading.error();
        } else {
            WordSet read;
            ok = readWordSet(at("us1.LB"), at("us1.PR"), 2, &read, &error);
        }
        const Contents now = folderContents(folder());
        if (row.after) {
            EXPECT_EQ(now, *row.after) << "before:" << describe(before) << "\nafter:" << describe(now);
            if (row.set == Set::Models) {
                EXPECT_TRUE(ok) << error;
            }
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(now, before) << "before:" << describe(before) << "\nafter:" << describe(now);
        const std::string what = row.set == Set::Models ? "The model set" : "The word set us1.LB / us1.PR";
        EXPECT_NE(error.find(what + " in " + folder() + " is damaged: the journal " + row.journal + " "),
                  std::string::npos)
            << error;
        EXPECT_NE(error.find("Put the set in order by hand and remove the journal"), std::string::npos) << error;
        // A writer refuses it too, and leaves it as it is.
        const bool saved = row.set == Set::Models ? replaceModelSet(folder(), save, &error) : saveWords(5.0f, &error);
        EXPECT_FALSE(saved);
        EXPECT_NE(error.find("is damaged"), std::string::npos) << error;
        EXPECT_EQ(folderContents(folder()), before);
    }
}

}  // namespace
}  // namespace talvor
