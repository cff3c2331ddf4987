#pragma once
// Faults in the calls that change a folder (rename, link, unlink) of this
// test program.  The common library is linked in statically, so its calls
// reach the definitions in FolderFaults.cpp, which pass them on to the C
// library unless a test has armed a fault: then the process is killed
// (SIGKILL) just before one call, or one rename fails with an errno.  Tests
// arm faults in a forked child only.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace talvor::test {

struct FolderFaults {
    long killAt = -1;                // the call, counted from 0 after arming, before which the process dies
    std::string killBeforeRenameOf;  // or: the process dies before it renames the file of this name
    std::string killBeforeRemovalOf;  // or: before it removes the file of this name
    std::vector<std::string> failRenameOf;  // renames of the files of these names (last path components) fail...
    int failErrno = 0;               // ... with this errno
    bool failEveryChange = false;    // every call fails with failErrno (a folder that cannot be written)
};

inline FolderFaults killAt(long call)
{
    FolderFaults f;
    f.killAt = call;
    return f;
}

inline FolderFaults killBeforeRenameOf(std::string name)
{
    FolderFaults f;
    f.killBeforeRenameOf = std::move(name);
    return f;
}

inline FolderFaults killBeforeRemovalOf(std::string name)
{
    FolderFaults f;
    f.killBeforeRemovalOf = std::move(name);
    return f;
}

inline FolderFaults renameRefused(std::string name, int err)
{
    FolderFaults f;
    f.failRenameOf = {std::move(name)};
    f.failErrno = err;
    return f;
}

// The entries of a folder, each name with its bytes ("<folder>" for a
// folder), but the temporaries of whole-file writes that a kill leaves
// (".<name>.tvtmp-<pid>-..."; the next write into the folder removes them).
std::map<std::string, std::string> folderContents(const std::string& folder);

void armFolderFaults(const FolderFaults& faults);
void disarmFolderFaults();

// Runs `work` in a child process with `faults` armed; true when they killed it.
bool killedIn(const FolderFaults& faults, const std::function<void()>& work);

// Runs `read` in a child process that may read `folder` but not write into it
// (as root: as the user nobody; otherwise with the folder made read-only for
// the time) and returns the text it returned (or what killed it); nullopt,
// with the reason in *why, only when no such reader can be had here.
std::optional<std::string> readWithoutWriteAccess(const std::string& folder, const std::function<std::string()>& read,
                                                  std::string* why);

}  // namespace talvor::test
