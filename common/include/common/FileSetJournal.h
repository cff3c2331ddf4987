#pragma once
// Files of one folder replaced as one set, so that a kill at any moment
// leaves the old set or the new one, never a mix: the model files of a work
// folder (ModelSetFiles.h) and the two files of a word set (WordSetFile.h).
//
//   1. every new file is written whole under a hidden name ".<name>.new";
//   2. every file it replaces is kept under ".<name>.old" (a hard link);
//   3. a journal names the set, in renaming order, each name marked "old"
//      (a file was kept) or "new" (there was none) with what identifies the
//      new file and the kept one (size, time of last change, checksum of the
//      bytes), and is flushed to disk with the folder: from here on the set
//      goes forward;
//   4. each ".new" is renamed over its target;
//   5. the journal goes, then the kept files and anything staged.
//
// When a rename fails, the journal is first renamed to its roll-back name
// (flushed with the folder), and only then is every kept file put back and
// every new file without a kept one removed.  So the journal always says
// which way the set goes, before the first rename either way.
//
// A process killed in steps 3 to 5 leaves the journal; the next writer or
// reader of the set completes it in the journal's direction (a forward
// completion whose rename fails turns to a roll-back the same way).  A
// reader that may not change the folder (another user, a read-only mount)
// changes nothing and refuses the set, with what to do.  A journal that
// cannot be read, that is a symbolic link, or that does not match the files
// present changes nothing either: the set is reported damaged and every
// file, kept and staged copy stays where it is.  Matching means more than
// where the files are: every file a completion would remove, replace or
// put in place must be the one the journal's writer staged or kept, by its
// identity.  So a journal left beside files it did not write (a backup
// restored over a newer set, a folder copied in the middle of a save and
// saved again since) never removes or moves them.  A journal of the first
// version, which records no identities, is completed only where no step
// removes or replaces a file it cannot tell: going forward, where a file not
// renamed yet must still be its kept copy (the hard link tells it), and
// rolling back where no file renamed in has to be removed or put back over.
// Leftovers of a kill in steps 1 and 2 (no journal) are removed.
//
// Writers and readers lock the folder (flock on the folder itself): the
// writer exclusively from step 1 to 5, a reader shared while it reads.  No
// lock file is left in the folder.

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace talvor {

// One file of a set: its name in the folder (no folder part) and its bytes.
struct FileSetMember {
    std::string name;
    std::string bytes;
};

// Where a set lies and how it is named.
struct FileSetPlace {
    std::string folder;
    // The journal's hidden name in the folder; the roll-back journal adds ".rollback".
    std::string journal;
    // What the set is, for messages: "the model set", "the word set us1.LB / us1.PR".
    std::string what;
    // Who can complete the set, for messages: "the trainer or the HMM viewer".
    std::string programs;
    // The names a journal of this set may name (plain names, no folder part).
    std::function<bool(std::string_view name)> belongs;
};

// Replaces (or adds) the named files of place.folder as one set; the
// folder's other files stay.  False with a reason when any step fails; then
// the set is as it was (or, when even its roll-back could not be recorded,
// left with its journal for the next reader to complete).
bool replaceFileSet(const FileSetPlace& place, std::span<const FileSetMember> files, std::string* error = nullptr);

// Tests: called before the writer's rename k of step 4; a non-zero errno
// makes that rename fail.  An empty hook removes it.
using FileSetRenameHook = std::function<int(std::size_t k)>;
void setFileSetRenameHookForTesting(FileSetRenameHook hook);

// Held while a reader reads a set: completes what a killed writer left, then
// keeps writers out until it goes.  ok() is false (with the reason in
// error()) when the set cannot be read whole: its replacement is unfinished
// and this process may not complete it, or its journal is damaged.
class FileSetReading {
public:
    explicit FileSetReading(const FileSetPlace& place);
    ~FileSetReading();
    FileSetReading(const FileSetReading&) = delete;
    FileSetReading& operator=(const FileSetReading&) = delete;

    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }

private:
    int m_fd = -1;
    std::string m_error;
};

}  // namespace talvor
