/*
 * Intercepts rename, link and unlink for the whole test program. While a FolderFaults set is
 * armed, each of these calls is counted in the shared g_calls and either kills the process with
 * SIGKILL before the chosen call or fails with the chosen errno; otherwise it goes on to the next
 * definition found through dlsym. armFolderFaults must run before the work it is to disturb, and
 * killedIn arms it only in a forked child, so the parent test keeps the real calls. The file also
 * snapshots a folder's visible entries and runs a reader in a child that cannot write into a
 * folder, reporting back through a pipe and an exit code.
 */
#include "FolderFaults.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/FileNames.h"
#include "common/TempFiles.h"

namespace talvor::test {

namespace {

// Process-wide state read by fault(); a child that arms it after fork leaves the parent's copy
// unarmed.
bool g_armed = false;
FolderFaults g_faults;
// Intercepted calls since the last arming, compared with killAt.
long g_calls = 0;

// Faults name files without their folder: "/tmp/x/.two.mod.new" gives ".two.mod.new", and a path
// with no '/' is returned whole.
const char* lastComponent(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Counts one call; dies or returns the errno the faults give it (0: go on).
int fault(const char* renamed, const char* removed = nullptr)
{
    if (!g_armed)
        return 0;
    // The counter advances on every armed call, whether it is killed, fails or goes on, so killAt
    // = 2 kills before the third rename, link or unlink taken together.
    const long call = g_calls++;
    if (call == g_faults.killAt || (renamed && g_faults.killBeforeRenameOf == lastComponent(renamed)) ||
        (removed && g_faults.killBeforeRemovalOf == lastComponent(removed)))
        ::raise(SIGKILL);
    // Only rename passes a renamed path, so failRenameOf affects renames alone, while
    // failEveryChange fails link and unlink as well.
    const auto& refused = g_faults.failRenameOf;
    if (g_faults.failEveryChange ||
        (renamed && std::find(refused.begin(), refused.end(), lastComponent(renamed)) != refused.end()))
        return g_faults.failErrno;
    return 0;
}

template <typename Fn>
Fn next(const char* name)
{
    // RTLD_NEXT finds the definition after this one in lookup order, the C library's, so each
    // wrapper can still make the real call.
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

std::map<std::string, std::string> folderContents(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        // Temporaries left by killed whole-file writes are left out, so a snapshot holds only the
        // entries a reader would see.
        if (name.find(kTemporaryMarker) != std::string::npos)
            continue;
        std::string bytes;
        if (e.is_regular_file())
            readFileWhole(e.path().string(), &bytes);
        // An entry that is neither a regular file nor a folder maps to an empty string.
        out[name] = e.is_directory() ? "<folder>" : bytes;
    }
    return out;
}

void armFolderFaults(const FolderFaults& faults)
{
    g_faults = faults;
    // Reset here so killAt counts from this arming and not from earlier calls.
    g_calls = 0;
    g_armed = true;
}

void disarmFolderFaults()
{
    g_armed = false;
}

bool killedIn(const FolderFaults& faults, const std::function<void()>& work)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    // The child arms the faults and leaves with _exit, which skips exit handlers and the test
    // framework's teardown in the copied process.
    if (child == 0) {
        armFolderFaults(faults);
        work();
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return false;
    // False when fork or waitpid fails, when work returns normally, or when the child dies of any
    // other signal.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

std::optional<std::string> readWithoutWriteAccess(const std::string& folder, const std::function<std::string()>& read,
                                                  std::string* why)
{
    namespace fs = std::filesystem;
    const bool root = ::geteuid() == 0;
    constexpr uid_t kNobody = 65534;
    const fs::perms was = fs::status(folder).permissions();
    // As root the owner keeps write access, so the child must drop to kNobody; otherwise clearing
    // the owner's write bit is what takes write access away.
    fs::permissions(folder, root ? fs::perms(0755) : fs::perms(0555));
    int fds[2];
    if (::pipe(fds) != 0) {
        fs::permissions(folder, was);
        *why = "no pipe";
        return std::nullopt;
    }
    // The child's exit code tells the parent which check stopped it.
    enum { kRead = 0, kNoOtherUser = 77, kFolderHidden = 78, kStillWritable = 79 };
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(kNoOtherUser);
        // These checks run after the identity change, so they test the rights of the reader that
        // will actually run.
        if (::access(folder.c_str(), R_OK | X_OK) != 0)
            ::_exit(kFolderHidden);
        if (::access(folder.c_str(), W_OK) == 0)
            ::_exit(kStillWritable);
        const std::string text = read();
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
            // A failed or zero-length write ends the copy, and the parent then receives a
            // shortened text.
            if (n <= 0)
                break;
            done += std::size_t(n);
        }
        ::_exit(kRead);
    }
    ::close(fds[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        text.append(buf, std::size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The folder's mode is restored only after the child has finished.
    fs::permissions(folder, was);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    switch (code) {
    case kRead:
        return text;
    case kNoOtherUser:
        *why = "cannot become the user nobody";
        break;
    case kFolderHidden:
        *why = "the user nobody cannot reach " + folder + " (a folder above it is closed)";
        break;
    case kStillWritable:
        *why = "the folder stays writable (the file system ignores its mode)";
        break;
    default:
        // A reader that was killed or ended with an unknown code yields a text rather than
        // nullopt, so the test fails instead of being skipped.
        return "the reader died (status " + std::to_string(status) + ")";  // fails the test's expectations
    }
    return std::nullopt;
}

}  // namespace talvor::test

extern "C" int rename(const char* from, const char* to) noexcept
{
    using Fn = int (*)(const char*, const char*);
    static const Fn real = talvor::test::next<Fn>("rename");
    if (const int err = talvor::test::fault(from)) {
        errno = err;
        return -1;
    }
    return real(from, to);
}

extern "C" int link(const char* from, const char* to) noexcept
{
    using Fn = int (*)(const char*, const char*);
    static const Fn real = talvor::test::next<Fn>("link");
    if (const int err = talvor::test::fault(nullptr)) {
        errno = err;
        return -1;
    }
    return real(from, to);
}

extern "C" int unlink(const char* path) noexcept
{
    using Fn = int (*)(const char*);
    static const Fn real = talvor::test::next<Fn>("unlink");
    if (const int err = talvor::test::fault(nullptr, path)) {
        errno = err;
        return -1;
    }
    return real(path);
}
