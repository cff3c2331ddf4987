#include "common/FileSetJournal.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/FileNames.h"

namespace talvor {

namespace {

constexpr const char* kNewSuffix = ".new";
constexpr const char* kOldSuffix = ".old";
constexpr const char* kRollBackSuffix = ".rollback";
// The journal: its first line, one line per file in renaming order, and its
// last line; every line ends in LF.  A file line is
//   "new SIZE TIME SUM NAME"                 (there was no file before), or
//   "old SIZE TIME SUM SIZE TIME SUM NAME"   (the file before is kept),
// with what identifies the new file as staged and, for "old", the kept file
// (Identity below).  Journals of the first version hold "new NAME" and
// "old NAME" alone.
constexpr std::string_view kJournalHead = "talvor file set journal 2";
constexpr std::string_view kJournalHeadUnidentified = "talvor file set journal 1";
constexpr std::string_view kJournalOld = "old ";
constexpr std::string_view kJournalNew = "new ";
constexpr std::string_view kJournalEnd = "end";
constexpr std::size_t kJournalLimit = std::size_t(1) << 20;
// How long a writer or a reader waits for the other side's lock.
constexpr auto kLockWait = std::chrono::seconds(30);
constexpr auto kLockPoll = std::chrono::milliseconds(20);
// How often a reader completes a set that writers keep leaving unfinished.
constexpr int kReadingRounds = 3;

FileSetRenameHook g_renameHook;

std::string stagedPath(const std::string& folder, const std::string& name)
{
    return joinPath(folder, "." + name + kNewSuffix);
}

std::string keptPath(const std::string& folder, const std::string& name)
{
    return joinPath(folder, "." + name + kOldSuffix);
}

std::string journalPath(const FileSetPlace& place)
{
    return joinPath(place.folder, place.journal);
}

std::string rollBackPath(const FileSetPlace& place)
{
    return joinPath(place.folder, place.journal + kRollBackSuffix);
}

// What lstat tells of one path.
struct Seen {
    bool exists = false;
    bool folder = false;
    dev_t dev = 0;
    ino_t ino = 0;
    bool sameFileAs(const Seen& other) const { return exists && other.exists && dev == other.dev && ino == other.ino; }
};

Seen look(const std::string& path)
{
    Seen s;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) {
        s.exists = true;
        s.folder = S_ISDIR(st.st_mode);
        s.dev = st.st_dev;
        s.ino = st.st_ino;
    }
    return s;
}

// What identifies a file that a writer staged or kept: its size, its time of
// last change and a checksum of its bytes.  A rename or a hard link keeps
// all three, and so does a copy that keeps times (a backup restored as it
// was taken); a file written since, even one of the same bytes, has another
// time.  The inode would not do: a restored backup has new ones, and a
// removed file's inode is soon given to a new file.  The checksum (64-bit
// FNV-1a) tells files apart that changed by accident, not by design: whoever
// may write into the folder may remove the files anyway.
struct Identity {
    std::uint64_t size = 0;
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    std::uint64_t sum = 0;
    bool operator==(const Identity&) const = default;
};

constexpr std::uint64_t kSumStart = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kSumPrime = 0x100000001b3ULL;

std::uint64_t summed(std::uint64_t sum, const char* bytes, std::size_t n)
{
    for (std::size_t k = 0; k < n; ++k)
        sum = (sum ^ static_cast<unsigned char>(bytes[k])) * kSumPrime;
    return sum;
}

// A symbolic link where a file of the set stands (one that a save replaced)
// is told by its own size, time and text; it is never followed.
int identifyLink(const std::string& path, Identity* id)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return errno;
    if (!S_ISLNK(st.st_mode))
        return EAGAIN;
    std::string text(std::size_t(st.st_size) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
    if (n < 0)
        return errno;
    if (std::uint64_t(n) != std::uint64_t(st.st_size))
        return EAGAIN;
    *id = {std::uint64_t(n), std::int64_t(st.st_mtim.tv_sec), std::int64_t(st.st_mtim.tv_nsec),
           summed(kSumStart, text.data(), std::size_t(n))};
    return 0;
}

// A file opened for reading without following a symbolic link (ELOOP in
// errno when path is one) nor waiting on a pipe; closed when it goes.
struct OpenFile {
    explicit OpenFile(const std::string& path)
        : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK))
    {
    }
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    const int fd;
};

// Reads fd to its end, a piece at a time, handing each to take(bytes, n)
// until it returns false; 0, or the errno of the read that failed.
template <class Take>
int readPieces(int fd, Take&& take)
{
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0 || !take(static_cast<const char*>(buf), std::size_t(n)))
            return 0;
    }
}

// The identity of the file at path (a regular file, or a symbolic link
// itself); 0, or the errno of what failed (EINVAL: neither, EAGAIN: it
// changed while it was read).
int identify(const std::string& path, Identity* id)
{
    const OpenFile file(path);
    const int fd = file.fd;
    if (fd < 0)
        return errno == ELOOP ? identifyLink(path, id) : errno;
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return EINVAL;
    std::uint64_t sum = kSumStart, size = 0;
    if (const int err = readPieces(fd, [&](const char* bytes, std::size_t n) {
            sum = summed(sum, bytes, n);
            size += std::uint64_t(n);
            return true;
        }))
        return err;
    struct stat after;
    if (::fstat(fd, &after) != 0)
        return errno;
    if (size != std::uint64_t(st.st_size) || after.st_mtim.tv_sec != st.st_mtim.tv_sec ||
        after.st_mtim.tv_nsec != st.st_mtim.tv_nsec)
        return EAGAIN;
    *id = {size, std::int64_t(st.st_mtim.tv_sec), std::int64_t(st.st_mtim.tv_nsec), sum};
    return 0;
}

std::string identityText(const Identity& id)
{
    char nanos[16];
    std::snprintf(nanos, sizeof nanos, "%09lld", static_cast<long long>(id.nanoseconds));
    char sum[20];
    std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(id.sum));
    return std::to_string(id.size) + " " + std::to_string(id.seconds) + "." + nanos + " " + sum;
}

// Reads one identity ("SIZE TIME SUM ") off the front of text.
bool takeIdentity(std::string_view* text, Identity* id)
{
    auto word = [&](std::string_view* w) {
        const std::size_t space = text->find(' ');
        if (space == std::string_view::npos || space == 0)
            return false;
        *w = text->substr(0, space);
        text->remove_prefix(space + 1);
        return true;
    };
    auto whole = [](std::string_view digits, auto* value, int base = 10) {
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), *value, base);
        return ec == std::errc() && end == digits.data() + digits.size();
    };
    std::string_view size, time, sum;
    if (!word(&size) || !word(&time) || !word(&sum))
        return false;
    const std::size_t dot = time.find('.');
    if (dot == std::string_view::npos || time.size() - dot - 1 != 9 || size.front() == '-' || sum.size() != 16 ||
        sum.front() == '-' || time[dot + 1] == '-')
        return false;
    return whole(size, &id->size) && whole(time.substr(0, dot), &id->seconds) &&
           whole(time.substr(dot + 1), &id->nanoseconds) && whole(sum, &id->sum, 16);
}

bool exists(const std::string& path)
{
    return look(path).exists;
}

// A name of a file in the folder itself: no folder part, not hidden, no
// line end or zero byte (the journal holds one name a line).
bool plainName(std::string_view name)
{
    constexpr std::string_view kNotInANameLine("/\r\n\0", 4);
    return !name.empty() && name[0] != '.' && name.find_first_of(kNotInANameLine) == std::string_view::npos;
}

std::string capitalised(std::string text)
{
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = char(text[0] - 'a' + 'A');
    return text;
}

// Opens the folder and locks it (LOCK_EX or LOCK_SH) within kLockWait; -1
// when the folder cannot be opened or the lock not had, with the errno in
// *err (EWOULDBLOCK: another process kept the lock).
int lockFolder(const std::string& folder, int how, int* err = nullptr)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (err)
            *err = errno;
        return -1;
    }
    const auto until = std::chrono::steady_clock::now() + kLockWait;
    while (::flock(fd, how | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= until) {
            if (err)
                *err = errno == EINTR ? EWOULDBLOCK : errno;
            ::close(fd);
            return -1;
        }
        std::this_thread::sleep_for(kLockPoll);
    }
    return fd;
}

void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

struct Entry {
    std::string name;
    bool hadOld = false;      // the file it replaces is kept as ".<name>.old"
    bool identified = false;  // the journal records made and kept (not so in its first version)
    Identity made;            // the new file, as staged
    Identity kept;            // hadOld: the file it replaces, as kept
};

std::string journalText(const std::vector<Entry>& entries)
{
    std::string text = std::string(kJournalHead) + "\n";
    for (const Entry& e : entries) {
        text += std::string(e.hadOld ? kJournalOld : kJournalNew) + identityText(e.made) + " ";
        if (e.hadOld)
            text += identityText(e.kept) + " ";
        text += e.name + "\n";
    }
    text += std::string(kJournalEnd) + "\n";
    return text;
}

// The entries of a journal's text; false with what is wrong with it.
bool parseJournal(std::string_view text, const FileSetPlace& place, std::vector<Entry>* entries, std::string* why)
{
    if (text.empty()) {
        *why = "is empty";
        return false;
    }
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            *why = "ends in the middle of a line (it was cut off)";
            return false;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    const bool identified = lines.front() == kJournalHead;
    if (!identified && lines.front() != kJournalHeadUnidentified) {
        *why = "is not a journal of this program";
        return false;
    }
    if (lines.back() != kJournalEnd) {
        *why = "has no last line (it was cut off)";
        return false;
    }
    std::set<std::string, std::less<>> seen;
    for (std::size_t k = 1; k + 1 < lines.size(); ++k) {
        const std::string_view line = lines[k];
        Entry e;
        e.hadOld = line.starts_with(kJournalOld);
        e.identified = identified;
        std::string_view name = line.substr(kJournalOld.size());
        const bool known = e.hadOld || line.starts_with(kJournalNew);
        if (known && identified &&
            (!takeIdentity(&name, &e.made) || (e.hadOld && !takeIdentity(&name, &e.kept)))) {
            *why = "holds a line that does not say what its file is (line " + std::to_string(k + 1) + ")";
            return false;
        }
        if (!known || !plainName(name) || !place.belongs(name)) {
            *why = "holds a line that names no file of the set (line " + std::to_string(k + 1) + ")";
            return false;
        }
        if (!seen.insert(std::string(name)).second) {
            *why = "names " + std::string(name) + " twice";
            return false;
        }
        e.name = std::string(name);
        entries->push_back(std::move(e));
    }
    if (entries->empty()) {
        *why = "names no file";
        return false;
    }
    return true;
}

// The files of one entry as they are on disk.
struct EntryFiles {
    Seen target, staged, kept;
};

EntryFiles lookAt(const std::string& folder, const Entry& e)
{
    return {look(joinPath(folder, e.name)), look(stagedPath(folder, e.name)), look(keptPath(folder, e.name))};
}

// Whether the file at path is the one identified by id: 1 yes, 0 no, -1
// this process may not read it.
int isFile(const std::string& path, const Identity& id)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) ||
        std::uint64_t(st.st_size) != id.size ||
        st.st_mtim.tv_sec != id.seconds || st.st_mtim.tv_nsec != id.nanoseconds)
        return 0;
    Identity now;
    const int err = identify(path, &now);
    if (err == EACCES)
        return -1;
    return err == 0 && now == id ? 1 : 0;
}

// How an entry's files stand against its journal.
enum class Fit {
    Matches,    // where a writer, or a completion, going the journal's way leaves them
    Mismatch,   // not so: *why says what differs
    CannotRead  // a file to be checked may not be read by this process
};

// Whether an entry's files are where a writer, or a completion, going the
// journal's way can have left them, and are the files it put there or kept:
// a completion removes, replaces or puts in place no other file.
Fit entryFits(const std::string& folder, const Entry& e, bool forward, std::string* why)
{
    const EntryFiles f = lookAt(folder, e);
    const std::string staged = "." + e.name + kNewSuffix, kept = "." + e.name + kOldSuffix;
    auto mismatch = [&](const std::string& what) {
        *why = "does not match the files present: " + what;
        return Fit::Mismatch;
    };
    // A journal of the first version cannot tell a file its save put in
    // place (or kept) from one put there since: a step that would remove or
    // replace such a file is not taken on its word.
    auto unidentified = [&] {
        *why = "is of an older version that does not record which files its save put there, so it cannot tell "
               "whether " +
               e.name + " is one of them";
        return Fit::Mismatch;
    };
    struct Wanted {
        std::string name;
        const Identity* id;
        std::string otherwise;
    };
    std::vector<Wanted> wanted;
    const std::string since = " (it was changed or replaced since)";
    const Wanted targetMade{e.name, &e.made, e.name + " is not the file its save put there" + since};
    const Wanted targetKept{e.name, &e.kept, e.name + " is not the file its save replaced" + since};

    if (f.staged.folder || f.kept.folder || f.target.folder)
        return mismatch("a folder stands where " + e.name + " or one of its copies belongs");
    if (e.hadOld) {
        // The kept file stays until the journal goes forward and away, or is
        // put back; until its rename the target is the kept file itself.
        if (!f.target.exists)
            return mismatch(e.name + " is missing");
        if (forward && !f.kept.exists)
            return mismatch("the kept copy " + kept + " of " + e.name + " is missing");
        if (!e.identified) {
            if (f.kept.exists && f.staged.exists != f.kept.sameFileAs(f.target))
                return mismatch(f.staged.exists ? e.name + " is neither its kept copy nor its new one"
                                                : e.name + " was renamed, but its kept copy is the same file");
            // Rolling back would put the kept copy over the file renamed in.
            if (!forward && f.kept.exists && !f.staged.exists)
                return unidentified();
            return Fit::Matches;
        }
        if (f.kept.exists)
            wanted.push_back({kept, &e.kept, "the kept copy " + kept + " is not the file its save kept"});
        if (f.staged.exists) {
            // Not renamed yet: the target is the file replaced (the kept copy
            // itself, or a copy of it with its time).
            wanted.push_back({staged, &e.made, "the new copy " + staged + " is not the one its save wrote"});
            if (!f.kept.sameFileAs(f.target))
                wanted.push_back(targetKept);
        } else {
            // Renamed in, or (rolling back) already put back.
            wanted.push_back(forward || f.kept.exists ? targetMade : targetKept);
        }
    } else {
        // A file that had none before: never kept; new in place, or still staged.
        if (f.kept.exists)
            return mismatch(e.name + " had no file before, but a kept copy " + kept + " is present");
        if (f.staged.exists && f.target.exists)
            return mismatch(e.name + " had no file before, but both it and its new copy " + staged + " are present");
        if (forward && !f.staged.exists && !f.target.exists)
            return mismatch(e.name + " and its new copy " + staged + " are both missing");
        if (!e.identified) {
            // Rolling back would remove the file renamed in.
            if (!forward && !f.staged.exists && f.target.exists)
                return unidentified();
            return Fit::Matches;
        }
        if (f.staged.exists)
            wanted.push_back({staged, &e.made, "the new copy " + staged + " is not the one its save wrote"});
        else if (f.target.exists)
            wanted.push_back(targetMade);
    }
    for (const Wanted& w : wanted) {
        const int is = isFile(joinPath(folder, w.name), *w.id);
        if (is < 0)
            return Fit::CannotRead;
        if (is == 0)
            return mismatch(w.otherwise);
    }
    return Fit::Matches;
}

// How a completion ended.
struct Outcome {
    enum Kind {
        Done,        // forward: the new set is whole, the journal gone
        RolledBack,  // the old set is whole again, the journal gone
        Damaged,     // the journal cannot be read or does not match: nothing was changed
        Stuck,       // a step could not be taken (the folder cannot be changed)
    } kind = Done;
    std::string message;     // Damaged, Stuck: for the user
    bool setWhole = false;   // Stuck: every file of the set is in place; only the journal stays
    std::string failedName;  // the file whose forward rename failed, if one did
    int failedErrno = 0;
};

Outcome damaged(const FileSetPlace& place, const std::string& journalName, const std::string& why)
{
    Outcome o;
    o.kind = Outcome::Damaged;
    o.message = capitalised(place.what) + " in " + place.folder + " is damaged: the journal " + journalName +
                " of its replacement " + why +
                ". Nothing was changed: the files and their hidden copies (.<name>.new, .<name>.old) stay as "
                "they are. Put the set in order by hand and remove the journal, or make the set again in "
                "another folder.";
    return o;
}

Outcome stuck(const FileSetPlace& place, int err, bool setWhole)
{
    Outcome o;
    o.kind = Outcome::Stuck;
    o.setWhole = setWhole;
    const std::string where = err == EROFS ? " on a mount where it can be written" : "";
    o.message = capitalised(place.what) + " in " + place.folder +
                " was cut off while it was replaced, and this program cannot change the folder to complete it (" +
                std::strerror(err) + "). Run " + place.programs + " as the owner of " + place.folder + where +
                " (or as a user who may write into it) to complete it; until then the set is not read.";
    return o;
}

// The hidden staged or kept copies of the set's files in the folder.
std::vector<std::string> leftoversIn(const FileSetPlace& place)
{
    std::vector<std::string> leftovers;
    DIR* d = ::opendir(place.folder.c_str());
    if (!d)
        return leftovers;
    while (dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name.size() < 2 || name[0] != '.')
            continue;
        for (std::string_view suffix : {std::string_view(kNewSuffix), std::string_view(kOldSuffix)}) {
            if (name.size() <= 1 + suffix.size() || !name.ends_with(suffix))
                continue;
            const std::string_view of = name.substr(1, name.size() - 1 - suffix.size());
            if (plainName(of) && place.belongs(of))
                leftovers.push_back(joinPath(place.folder, name));
        }
    }
    ::closedir(d);
    return leftovers;
}

void removeCopy(const std::string& path)
{
    const Seen s = look(path);
    if (s.exists && !s.folder)
        ::unlink(path.c_str());
}

void removeCopies(const std::string& folder, const std::vector<Entry>& entries)
{
    for (const Entry& e : entries) {
        removeCopy(stagedPath(folder, e.name));
        removeCopy(keptPath(folder, e.name));
    }
}

// Damaged (or Stuck, when a file to check may not be read) unless every
// entry fits the journal going the given way; checked before the first step.
std::optional<Outcome> misfit(const FileSetPlace& place, const std::string& journalName,
                              const std::vector<Entry>& entries, bool forward)
{
    std::string why;
    for (const Entry& e : entries) {
        switch (entryFits(place.folder, e, forward, &why)) {
        case Fit::Matches:
            break;
        case Fit::Mismatch:
            return damaged(place, journalName, why);
        case Fit::CannotRead:
            return stuck(place, EACCES, false);
        }
    }
    return std::nullopt;
}

// Puts back every kept file and removes every new file that replaced none,
// under a journal already renamed to its roll-back name.
Outcome rollBack(const FileSetPlace& place, const std::vector<Entry>& entries)
{
    if (const std::optional<Outcome> o = misfit(place, place.journal + kRollBackSuffix, entries, false))
        return *o;
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
        const EntryFiles f = lookAt(place.folder, *e);
        const std::string target = joinPath(place.folder, e->name);
        int rc = 0;
        if (e->hadOld && f.kept.exists) {
            const std::string kept = keptPath(place.folder, e->name);
            // Never renamed: the target is the kept file itself.
            rc = f.kept.sameFileAs(f.target) ? ::unlink(kept.c_str()) : ::rename(kept.c_str(), target.c_str());
        } else if (!e->hadOld && !f.staged.exists && f.target.exists) {
            rc = ::unlink(target.c_str());  // renamed in, and there was no file before it
        }
        if (rc != 0)
            return stuck(place, errno, false);
    }
    syncFolder(place.folder);
    if (::unlink(rollBackPath(place).c_str()) != 0)
        return stuck(place, errno, true);
    removeCopies(place.folder, entries);
    Outcome o;
    o.kind = Outcome::RolledBack;
    return o;
}

// Reads a journal without following a symbolic link; false with what is
// wrong (*err: the errno, if one tells it).
bool readJournal(const std::string& path, std::string* text, int* err, std::string* why)
{
    const OpenFile file(path);
    if (file.fd < 0) {
        *err = errno;
        *why = errno == ELOOP ? "is a symbolic link" : "cannot be read (" + std::string(std::strerror(errno)) + ")";
        return false;
    }
    struct stat st;
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = "is not a file";
        return false;
    }
    std::string out;
    bool tooLarge = false;
    if (const int readErr = readPieces(file.fd, [&](const char* bytes, std::size_t n) {
            tooLarge = out.size() + n > kJournalLimit;
            if (!tooLarge)
                out.append(bytes, n);
            return !tooLarge;
        })) {
        *err = readErr;
        *why = "cannot be read (" + std::string(std::strerror(readErr)) + ")";
        return false;
    }
    if (tooLarge) {
        *why = "cannot be read (it is larger than " + std::to_string(kJournalLimit) + " bytes)";
        return false;
    }
    *text = std::move(out);
    return true;
}

// Under the writer's lock: completes what the journal says, or, without a
// journal, removes what a writer killed before it wrote one left.  The
// writer's own completion (byWriter) goes through the rename hook.
Outcome complete(const FileSetPlace& place, bool byWriter)
{
    const std::string forwardJournal = journalPath(place), backJournal = rollBackPath(place);
    const Seen forward = look(forwardJournal), back = look(backJournal);
    if (!forward.exists && !back.exists) {
        for (const std::string& path : leftoversIn(place))
            removeCopy(path);
        return {};
    }
    const std::string journalName = forward.exists ? place.journal : place.journal + kRollBackSuffix;
    if (forward.exists && back.exists)
        return damaged(place, place.journal, "is there twice, once going forward and once rolling back");
    if ((forward.exists ? forward : back).folder)
        return damaged(place, journalName, "is a folder");
    // A journal is never a link: one found is not followed (nor is what it
    // names checked), whatever it points to; readJournal refuses it.
    std::string text, why;
    int readErr = 0;
    if (!readJournal(forward.exists ? forwardJournal : backJournal, &text, &readErr, &why))
        return readErr == EACCES ? stuck(place, EACCES, false)  // another user's journal: not damaged
                                 : damaged(place, journalName, why);
    std::vector<Entry> entries;
    if (!parseJournal(text, place, &entries, &why))
        return damaged(place, journalName, why);

    if (back.exists)
        return rollBack(place, entries);
    if (const std::optional<Outcome> o = misfit(place, journalName, entries, true))
        return *o;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const Entry& e = entries[k];
        const std::string staged = stagedPath(place.folder, e.name);
        if (!exists(staged))
            continue;  // renamed before
        int err = byWriter && g_renameHook ? g_renameHook(k) : 0;
        if (err == 0 && ::rename(staged.c_str(), joinPath(place.folder, e.name).c_str()) != 0)
            err = errno;
        if (err != 0) {
            // The way back is recorded before its first rename.
            Outcome o;
            if (::rename(forwardJournal.c_str(), backJournal.c_str()) != 0) {
                o = stuck(place, errno, false);
            } else {
                syncFolder(place.folder);
                o = rollBack(place, entries);
            }
            o.failedName = e.name;
            o.failedErrno = err;
            return o;
        }
    }
    syncFolder(place.folder);
    if (::unlink(forwardJournal.c_str()) != 0)
        return stuck(place, errno, true);
    removeCopies(place.folder, entries);
    return {};
}

bool fail(std::string* error, const std::string& message)
{
    if (error)
        *error = message;
    return false;
}

std::string cannotLock(const FileSetPlace& place, int err)
{
    if (err == EWOULDBLOCK)
        return "Cannot lock the folder " + place.folder + " of " + place.what +
               ": another program has been reading or writing it for " + std::to_string(kLockWait.count()) +
               " s; try again when it is done";
    return "Cannot open the folder " + place.folder + " of " + place.what + ": " + std::strerror(err);
}

}  // namespace

void setFileSetRenameHookForTesting(FileSetRenameHook hook) { g_renameHook = std::move(hook); }

bool replaceFileSet(const FileSetPlace& place, std::span<const FileSetMember> files, std::string* error)
{
    std::vector<Entry> entries;
    std::set<std::string, std::less<>> names;
    for (const FileSetMember& f : files) {
        if (!plainName(f.name) || !place.belongs(f.name))
            return fail(error, "\"" + f.name + "\" is not the name of a file of " + place.what);
        if (!names.insert(f.name).second)
            return fail(error, "\"" + f.name + "\" is named twice in " + place.what);
        Entry e;
        e.name = f.name;
        entries.push_back(std::move(e));
    }
    int lockErr = 0;
    const int lock = lockFolder(place.folder, LOCK_EX, &lockErr);
    if (lock < 0)
        return fail(error, cannotLock(place, lockErr));
    struct Unlock {
        int fd;
        ~Unlock() { ::close(fd); }
    } unlock{lock};
    // What a killed writer left is completed first; a set that cannot be
    // completed is not replaced on top of it.
    const Outcome before = complete(place, false);
    if (before.kind == Outcome::Damaged || before.kind == Outcome::Stuck)
        return fail(error, before.message);
    // No file named: nothing to replace, and no journal (one that names no
    // file would read as damaged).
    if (entries.empty())
        return true;

    auto removeCopiesMade = [&] { removeCopies(place.folder, entries); };
    // 1. The new files, whole, under hidden names.
    std::string why;
    for (const FileSetMember& f : files) {
        const std::string target = joinPath(place.folder, f.name);
        const Seen t = look(target);
        if (t.folder) {
            removeCopiesMade();
            return fail(error, "Cannot write " + target + ": a folder is in its place");
        }
        if (!writeFileWhole(stagedPath(place.folder, f.name), f.bytes, &why)) {
            removeCopiesMade();
            return fail(error, "Cannot write " + target + ": " + why);
        }
        struct stat st;
        if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::chmod(stagedPath(place.folder, f.name).c_str(), st.st_mode & 07777);  // a replaced file keeps its mode
        // What the journal will tell this file by.
        Entry& e = entries[std::size_t(&f - files.data())];
        if (const int err = identify(stagedPath(place.folder, f.name), &e.made)) {
            removeCopiesMade();
            return fail(error, "Cannot write " + target + ": its new copy cannot be read back (" +
                                   std::strerror(err) + ")");
        }
    }
    // 2. The files they replace, kept.
    for (Entry& e : entries) {
        const std::string target = joinPath(place.folder, e.name);
        if (!exists(target))
            continue;
        const std::string kept = keptPath(place.folder, e.name);
        ::unlink(kept.c_str());
        if (::link(target.c_str(), kept.c_str()) != 0) {
            const std::string err = std::strerror(errno);
            removeCopiesMade();
            return fail(error, "Cannot keep " + target + " while it is replaced: " + err);
        }
        if (const int err = identify(kept, &e.kept)) {
            removeCopiesMade();
            const std::string what = err == EINVAL ? std::string("it is neither a file nor a symbolic link")
                                                   : "it cannot be read (" + std::string(std::strerror(err)) + ")";
            return fail(error, "Cannot keep " + target + " while it is replaced: " + what);
        }
        e.hadOld = true;
    }
    // 3. The journal, on disk with every copy before the first rename.
    if (!writeFileWhole(journalPath(place), journalText(entries), &why)) {
        removeCopiesMade();
        return fail(error, "Cannot write " + journalPath(place) + ": " + why);
    }
    syncFolder(place.folder);
    // 4. and 5.: forward, or back when a rename fails.
    const Outcome o = complete(place, true);
    switch (o.kind) {
    case Outcome::Done:
        return true;
    case Outcome::RolledBack:
        return fail(error,
                    "Cannot write " + joinPath(place.folder, o.failedName) + ": " + std::strerror(o.failedErrno));
    case Outcome::Damaged:
    case Outcome::Stuck:
        break;
    }
    if (!o.failedName.empty())
        return fail(error, "Cannot write " + joinPath(place.folder, o.failedName) + ": " +
                               std::strerror(o.failedErrno) + ". " + o.message);
    return fail(error, o.message);
}

FileSetReading::FileSetReading(const FileSetPlace& place)
{
    auto journalPresent = [&] { return exists(journalPath(place)) || exists(rollBackPath(place)); };
    bool tidied = false;
    for (int round = 0; round < kReadingRounds; ++round) {
        m_fd = lockFolder(place.folder, LOCK_SH);
        const bool journal = journalPresent();
        if (!journal && (tidied || leftoversIn(place).empty()))
            return;
        // Something to complete or tidy: under the writer's lock.
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        int err = 0;
        const int ex = lockFolder(place.folder, LOCK_EX, &err);
        if (ex < 0) {
            if (journal) {
                m_error = cannotLock(place, err);
                return;
            }
            tidied = true;  // copies left before a journal harm no reader
            continue;
        }
        const Outcome o = complete(place, false);
        if (o.kind == Outcome::Damaged || (o.kind == Outcome::Stuck && !o.setWhole)) {
            ::close(ex);
            m_error = o.message;
            return;
        }
        if (o.kind == Outcome::Stuck) {
            // Whole, but the journal cannot go: read it under this lock.
            m_fd = ex;
            return;
        }
        ::close(ex);
        tidied = true;
    }
    m_error = capitalised(place.what) + " in " + place.folder +
              " was left unfinished again while it was read; read it again.";
}

FileSetReading::~FileSetReading()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

}  // namespace talvor
