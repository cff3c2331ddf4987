/*
 * Writes the result file that other programs poll for one word. The word becomes a single text
 * item ending in CRLF. The name is checked and turned into a path under the program folder, then
 * the path is checked for length and for an existing entry that is not a regular file. Only then
 * is the file replaced as a whole. writeResultFile runs resultFilePath, resultFileProblem and
 * writeFileWhole in that order. removeLeftoverResultFile applies the same checks before it deletes
 * a file left by an earlier run. An error text is set only when error is non-null.
 */
#include "common/ResultFile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "common/FileNames.h"
#include "common/TabulaTextFile.h"
#include "common/TempFiles.h"

namespace talvor {

// Fails when the text file format cannot hold the word as one item; writeResultFile reports that
// as a double quote in the word.
bool resultFileText(const std::string& word, std::string* text)
{
    std::string item;
    if (!TabulaTextFile::itemText(TextValue(word), &item))
        return false;
    *text = item + "\r\n";
    return true;
}

// Returns an empty string on every failure, so callers test for emptiness. For example,
// "out/r.txt" with program folder "/p" becomes joinPath("/p", "out/r.txt"), while "/tmp/r.txt" is
// kept as it stands.
std::string resultFilePath(const std::string& programFolder, const std::string& name, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return std::string();
    };
    if (name.empty())
        return fail("no result file name is set");
    // Bytes 0x80 and above pass, since c is unsigned; only ASCII control bytes and DEL are
    // refused.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F)
            return fail("the result file name \"" + name + "\" holds a control character");
    const std::string path = normalizeSeparators(name);
    const auto slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the last component is checked: "a/" (empty base) and "x/.." are refused, while
    // "../r.txt" is allowed.
    if (base.empty() || base == "." || base == "..")
        return fail("the result file name \"" + name + "\" names a folder, not a file");
    if (path.front() == '/' || programFolder.empty())
        return path;
    return joinPath(programFolder, path);
}

namespace {

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    // For example, "r.txt" gives ".", "/r.txt" gives "/" and "a/b/r.txt" gives "a/b".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a plain file";
}

}  // namespace

std::size_t longestResultFileName(const std::string& folder)
{
    // pathconf returns -1 for no limit or on failure; NAME_MAX then serves as the limit.
    long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    // The temporary: "." name ".tvtmp-" pid "-" and six characters, the
    // process number taking at most ten digits.
    const std::size_t extra = temporaryPrefix("").size() - std::to_string(::getpid()).size() + 10 + 6;
    // If the limit is no larger than the temporary's extra characters, the result is 0, so every
    // name counts as too long.
    return std::size_t(nameMax) > extra ? std::size_t(nameMax) - extra : 0;
}

std::string resultFileProblem(const std::string& path)
{
    const std::string folder = folderOf(path);
    // The base is the text after the last slash, or the whole path when there is none.
    const std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    const std::size_t longest = longestResultFileName(folder);
    if (base.size() > longest)
        return "has too long a name: a file name there takes at most " + std::to_string(longest) + " characters";
    // Leaves 32 characters of room under PATH_MAX: with a PATH_MAX of 4096, paths of up to 4063
    // characters pass.
    if (path.size() + 32 >= PATH_MAX)
        return "has too long a path: a path takes at most " + std::to_string(PATH_MAX - 33) + " characters";
    struct stat st;
    // lstat runs on the name as resolveFileName finds it, so a symbolic link is reported as a link
    // and not followed; a missing file raises no problem.
    const std::string existing = resolveFileName(path);
    if (::lstat(existing.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return "is " + kindOf(st.st_mode) + ", not a regular file; it is left as it is";
    return {};
}

bool writeResultFile(const std::string& programFolder, const std::string& name, const std::string& word,
                     std::string* error)
{
    const std::string path = resultFilePath(programFolder, name, error);
    if (path.empty())
        return false;
    std::string text;
    if (!resultFileText(word, &text)) {
        if (error)
            *error = "the word " + word + " holds a double quote and cannot be written to " + path;
        return false;
    }
    if (const std::string problem = resultFileProblem(path); !problem.empty()) {
        if (error)
            *error = "the result file " + path + " " + problem;
        return false;
    }
    // A message read and deleted within a poll: whole (the rename), but not
    // worth a wait for the disk.
    return writeFileWhole(path, text, error, FileFlush::Skip);
}

bool removeLeftoverResultFile(const std::string& path, std::string* error)
{
    // Counts as done without deleting anything when a check fails or the entry is absent or not a
    // regular file. Only an unlink failure other than ENOENT returns false.
    if (!resultFileProblem(path).empty())
        return true;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return true;
    // ENOENT covers a file that vanished between lstat and unlink.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT)
        return true;
    if (error)
        *error = "the result file " + path + " left by an earlier run could not be removed (" +
                 std::strerror(errno) + "); a receiver may show its word as new";
    return false;
}

}  // namespace talvor
