// Windows and messages between processes, with platform_test_peer as the other side.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QProcess>
#include <QSysInfo>
#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <fstream>
#include <thread>

#include "platform/Process.h"
#include "platform/Window.h"
#include "testing/EventLoop.h"
#include "testing/TempDir.h"

using namespace talvor::platform;

namespace {

// Serves this thread's events in 5 ms slices until done holds or ms have passed.
template <class Done>
bool spinUntil(Done&& done, int ms = 5000)
{
    return talvor::test::serveEventsUntil(done, ms, 5);
}

// One peer process; its first line says whether it registered.
class Peer {
public:
    explicit Peer(const QStringList& args)
    {
        m_process.setProgram(QStringLiteral(TALVOR_TEST_PEER));
        m_process.setArguments(args);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        m_process.waitForStarted(5000);
        QElapsedTimer t;
        t.start();
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running && t.elapsed() < 10000)
            m_process.waitForReadyRead(100);
        m_firstLine = QString::fromUtf8(m_process.readLine()).trimmed().toStdString();
    }
    ~Peer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool ready() const { return m_firstLine.rfind("READY ", 0) == 0; }
    const std::string& firstLine() const { return m_firstLine; }
    QProcess& process() { return m_process; }
    void kill9()
    {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
    std::string m_firstLine;
};

std::vector<std::filesystem::path> sockets()
{
    std::vector<std::filesystem::path> out;
    const std::string dir = runtimeDir();
    for (auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_socket())
            out.push_back(e.path());
    return out;
}

}  // namespace

TEST(Ipc, FindsAPeersWindowAndTalksToIt)
{
    Peer peer({"Statwalk in mode: Speak & Recognize (HMM)"});
    ASSERT_TRUE(peer.ready()) << peer.firstLine();
    const WindowHandle h = findWindowByCaption("Statwalk in mode: Speak & Recognize (HMM)");
    ASSERT_NE(h, 0u);
    EXPECT_EQ(findWindowByCaption("Statwalk in mode: Speak & Recognize (HMM)"), h);  // the same handle again
    EXPECT_EQ(findWindowByCaption("Statwalk in mode: Speak & Recognize"), 0u);
    EXPECT_EQ(sendMessage(h, 1001, 20, 2), 42);
    EXPECT_EQ(sendMessage(h, 1001, 0, -5), -5);  // lParam keeps its sign

    // Posts arrive in the order they were posted.
    for (std::uint32_t i = 0; i < 300; ++i)
        ASSERT_TRUE(postMessage(h, 1000, i, 0));
    EXPECT_EQ(sendMessage(h, 1003, 0, 0), 300);

    // Requests reach the peer's window.
    EXPECT_TRUE(requestWindow(h, WindowRequest::Hide));
    EXPECT_TRUE(requestWindow(h, WindowRequest::Disable));
    EXPECT_EQ(sendMessage(h, 1007, 0, 0), 20 + int(WindowRequest::Disable));

    // A renamed peer window is found under its new caption only.
    EXPECT_EQ(sendMessage(h, 1008, 0, 0), 1);
    EXPECT_EQ(findWindowByCaption("Statwalk in mode: Speak & Recognize (HMM)"), 0u);
    EXPECT_EQ(findWindowByCaption("Statwalk in mode: Speak & Recognize (HMM) renamed"), h);
    EXPECT_EQ(sendMessage(h, 1001, 1, 1), 3);
}

TEST(Ipc, PeerSendsBackInsideASendAndPostsBack)
{
    std::vector<std::pair<std::uint32_t, std::int32_t>> posted;
    auto here = WindowEndpoint::create("ipc analyser", [&](std::uint32_t m, std::uint32_t w, std::int32_t l) {
        if (m == 2000)
            return std::int32_t(w * 10);
        if (m == 2001)
            posted.emplace_back(w, l);
        return 0;
    });
    ASSERT_TRUE(here);
    Peer peer({"ipc recogniser", "ipc analyser"});
    ASSERT_TRUE(peer.ready()) << peer.firstLine();
    const WindowHandle h = findWindowByCaption("ipc recogniser");
    ASSERT_NE(h, 0u);
    // Only our own window counts as one of this process.
    EXPECT_TRUE(isWindowOfThisProcess(here->handle()));
    EXPECT_FALSE(isWindowOfThisProcess(h));
    EXPECT_FALSE(isWindowOfThisProcess(0));
    EXPECT_EQ(sendMessage(h, 1002, 4, 0), 41);  // the peer's own send to us was served meanwhile
    EXPECT_EQ(sendMessage(h, 1002, 9, 0), 91);
    EXPECT_EQ(sendMessage(h, 1004, 5, 6), 1);
    ASSERT_TRUE(spinUntil([&] { return !posted.empty(); }));
    EXPECT_EQ(posted.front(), std::make_pair(5u, 6));
}

TEST(Ipc, ASecondWindowWithTheCaptionIsRefused)
{
    Peer first({"TALVOR recog"});
    ASSERT_TRUE(first.ready()) << first.firstLine();
    std::string error;
    EXPECT_FALSE(WindowEndpoint::create("TALVOR recog", nullptr, &error));
    EXPECT_NE(error.find("already exists"), std::string::npos) << error;
    Peer second({"TALVOR recog"});
    EXPECT_FALSE(second.ready());
    EXPECT_EQ(second.firstLine().rfind("REFUSED", 0), 0u) << second.firstLine();
    second.process().waitForFinished(5000);
    EXPECT_EQ(second.process().exitCode(), 3);
    // The first keeps it.
    const WindowHandle h = findWindowByCaption("TALVOR recog");
    ASSERT_NE(h, 0u);
    EXPECT_EQ(sendMessage(h, 1001, 1, 0), 2);
}

TEST(Ipc, ASocketLeftByAKilledPeerIsTakenOver)
{
    Peer peer({"crashing peer"});
    ASSERT_TRUE(peer.ready()) << peer.firstLine();
    const WindowHandle h = findWindowByCaption("crashing peer");
    ASSERT_NE(h, 0u);
    ASSERT_EQ(sendMessage(h, 1001, 1, 0), 2);
    const auto before = sockets();
    peer.kill9();
    EXPECT_EQ(sockets(), before);  // the dead process left its socket behind

    QElapsedTimer t;
    t.start();
    EXPECT_EQ(findWindowByCaption("crashing peer"), 0u);
    EXPECT_FALSE(postMessage(h, 1000, 0, 0));
    EXPECT_EQ(sendMessage(h, 1001, 1, 0, 10000), 0);
    EXPECT_FALSE(requestWindow(h, WindowRequest::Show));
    EXPECT_LT(t.elapsed(), 3000);  // nothing waits for a dead peer

    std::string error;
    auto mine = WindowEndpoint::create("crashing peer", nullptr, &error);
    ASSERT_TRUE(mine) << error;
    EXPECT_EQ(findWindowByCaption("crashing peer"), mine->handle());
    // And a new process can take it over from us once we are gone.
    mine.reset();
    Peer again({"crashing peer"});
    EXPECT_TRUE(again.ready()) << again.firstLine();
    const WindowHandle h2 = findWindowByCaption("crashing peer");
    EXPECT_NE(h2, 0u);
    EXPECT_NE(h2, h);  // a new window, not the dead one
    EXPECT_EQ(sendMessage(h2, 1001, 2, 0), 4);
    EXPECT_EQ(sendMessage(h, 1001, 2, 0), 0);  // the old handle stays dead
}

TEST(Ipc, ALockFileLeftByAProcessKilledWhileClaimingIsTakenOver)
{
    // A process that died between taking a caption's lock file and listening
    // leaves both a lock file and a socket behind.
    const std::string caption = "Statwalk in mode: HMM Training";
    const std::string sock =
        runtimeDir() + "/" + QCryptographicHash::hash(QByteArray::fromStdString(caption), QCryptographicHash::Sha256)
                                 .left(16)
                                 .toHex()
                                 .toStdString();
    Peer peer({QString::fromStdString(caption)});
    ASSERT_TRUE(peer.ready()) << peer.firstLine();
    const qint64 deadPid = peer.process().processId();
    peer.kill9();
    ASSERT_TRUE(std::filesystem::is_socket(sock));
    {
        std::ofstream lock(sock + ".lock");
        lock << deadPid << "\nplatform_test_peer\n" << QSysInfo::machineHostName().toStdString() << "\n";
    }
    QElapsedTimer t;
    t.start();
    std::string error;
    auto w = WindowEndpoint::create(caption, nullptr, &error);
    ASSERT_TRUE(w) << error;
    EXPECT_LT(t.elapsed(), 1500);  // the dead holder is seen at once, not after the lock's age
    EXPECT_EQ(findWindowByCaption(caption), w->handle());
    EXPECT_FALSE(std::filesystem::exists(sock + ".lock"));  // released once the socket listened
}

TEST(Ipc, APeerThatEndedOrIsSlowCostsABoundedWait)
{
    const auto before = sockets();
    Peer peer({"slow peer"});
    ASSERT_TRUE(peer.ready()) << peer.firstLine();
    const WindowHandle h = findWindowByCaption("slow peer");
    ASSERT_NE(h, 0u);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(sendMessage(h, 1006, 1000, 0, 200), 0);  // it answers too late
    EXPECT_GE(t.elapsed(), 190);
    EXPECT_LT(t.elapsed(), 950);
    EXPECT_EQ(sendMessage(h, 1001, 3, 0, 10000), 6);  // served once it is free again

    EXPECT_TRUE(postMessage(h, 1005, 0, 0));  // it quits
    ASSERT_TRUE(peer.process().waitForFinished(5000));
    EXPECT_EQ(peer.process().exitCode(), 0);
    t.restart();
    EXPECT_FALSE(postMessage(h, 1000, 0, 0));
    EXPECT_EQ(sendMessage(h, 1001, 1, 0), 0);
    EXPECT_EQ(findWindowByCaption("slow peer"), 0u);
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_EQ(sockets(), before);  // a peer that ended cleanly removed its socket
}

TEST(Ipc, APeerKilledWhileItHandlesASendAnswersZeroAtOnce)
{
    Peer peer({"dying peer"});
    ASSERT_TRUE(peer.ready()) << peer.firstLine();
    const WindowHandle h = findWindowByCaption("dying peer");
    ASSERT_NE(h, 0u);
    const pid_t pid = pid_t(peer.process().processId());
    std::thread killer([pid]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(pid, SIGKILL);
    });
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(sendMessage(h, 1006, 20000, 0, 20000), 0);  // it would answer 7 after 20 s
    killer.join();
    EXPECT_GE(t.elapsed(), 250);
    EXPECT_LT(t.elapsed(), 5000);  // the lost connection ends the wait, not the timeout
    peer.process().waitForFinished(5000);
    EXPECT_EQ(sendMessage(h, 1001, 1, 0), 0);
}

TEST(Ipc, ConnectionsOfAnotherUserAreDropped)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    Peer peer({"guarded"});
    ASSERT_TRUE(peer.ready()) << peer.firstLine();
    // The caption's socket: named by a hash of the caption's bytes.
    const std::string sock = runtimeDir() + "/" +
                             QCryptographicHash::hash("guarded", QCryptographicHash::Sha256).left(16).toHex().toStdString();
    ASSERT_TRUE(std::filesystem::is_socket(sock)) << sock;
    // Let another user reach the socket at all, so that only the uid check stands.
    const std::string dir = runtimeDir();
    const std::string parent = std::filesystem::path(dir).parent_path().string();
    ASSERT_EQ(::chmod(parent.c_str(), 0711), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0711), 0);
    ASSERT_EQ(::chmod(sock.c_str(), 0777), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // Only system calls from here on: this is a copy of a threaded process.
        if (::setuid(65534) != 0)
            ::_exit(10);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            ::_exit(11);
        char query[48] = {};
        const std::uint32_t magic = 0x574C4154;
        const std::uint16_t version = 1, kind = 1;
        std::memcpy(query, &magic, 4);
        std::memcpy(query + 4, &version, 2);
        std::memcpy(query + 6, &kind, 2);
        // The peer may hang up before the query is even written.
        if (::send(fd, query, sizeof query, MSG_NOSIGNAL) != ssize_t(sizeof query))
            ::_exit(errno == EPIPE || errno == ECONNRESET ? 0 : 12);
        char answer[48];
        const ssize_t n = ::read(fd, answer, sizeof answer);  // the peer hangs up unheard
        ::_exit(n <= 0 ? 0 : 13);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod(dir.c_str(), 0700);
    ::chmod(parent.c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The peer still serves its own user.
    const WindowHandle h = findWindowByCaption("guarded");
    EXPECT_EQ(sendMessage(h, 1001, 4, 0), 8);
}

TEST(Ipc, ACaptionsSocketIsNamedByTheHashOfItsBytes)
{
    auto socketOf = [](const std::string& caption) {
        const QByteArray bytes(caption.data(), qsizetype(caption.size()));
        return runtimeDir() + "/" + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).left(16).toHex().toStdString();
    };
    // Captions that could not be file names as they are: a folder separator, a
    // parent step, bytes beyond ASCII, one longer than a socket path may be.
    const std::string odd = "../Statwalk/in mode: \xc3\xa9t\xc3\xa9 " + std::string(200, 'x');
    std::string error;
    auto w = WindowEndpoint::create(odd, nullptr, &error);
    ASSERT_TRUE(w) << error;
    EXPECT_TRUE(std::filesystem::is_socket(socketOf(odd))) << socketOf(odd);
    ASSERT_TRUE(w->setCaption("Statwalk in mode: HMM Training", &error)) << error;
    EXPECT_FALSE(std::filesystem::exists(socketOf(odd)));  // the old caption is free for others
    EXPECT_TRUE(std::filesystem::is_socket(socketOf("Statwalk in mode: HMM Training")));
    w.reset();
    EXPECT_FALSE(std::filesystem::exists(socketOf("Statwalk in mode: HMM Training")));
}

TEST(Ipc, QueriesAreAnsweredRightWhileTheWindowIsRenamed)
{
    // Long captions, so that each rename replaces the caption's storage.
    const std::string first = "Statwalk in mode: Speak & Recognize (HMM), first of two long captions";
    const std::string second = "Statwalk in mode: Speak & Recognize (HMM), second of two long captions";
    std::string error;
    auto w = WindowEndpoint::create(first, nullptr, &error);
    ASSERT_TRUE(w) << error;
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(first), QCryptographicHash::Sha256);
    const std::string sock = runtimeDir() + "/" + digest.left(16).toHex().toStdString();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << sock;

    // A peer on this connection keeps asking whether the window is the first
    // caption's, while the window changes between the two captions.
    std::atomic<bool> renaming{true};
    std::atomic<int> yes{0}, no{0}, wrong{0};
    std::thread asker([&]() {
        while (renaming.load()) {
            char frame[48] = {};
            const std::uint32_t magic = 0x574C4154;
            const std::uint16_t version = 1, kind = 1;
            std::memcpy(frame, &magic, 4);
            std::memcpy(frame + 4, &version, 2);
            std::memcpy(frame + 6, &kind, 2);
            std::memcpy(frame + 36, digest.constData(), 8);
            if (::send(fd, frame, sizeof frame, MSG_NOSIGNAL) != ssize_t(sizeof frame))
                break;
            char answer[48];
            std::size_t got = 0;
            while (got < sizeof answer) {
                const ssize_t n = ::read(fd, answer + got, sizeof answer - got);
                if (n <= 0)
                    break;
                got += std::size_t(n);
            }
            if (got < sizeof answer) {
                ++wrong;
                break;
            }
            std::int32_t result;
            std::memcpy(&result, answer + 32, 4);
            if (result == std::int32_t(w->handle()))
                ++yes;
            else if (result == 0)
                ++no;
            else
                ++wrong;
        }
    });
    for (int i = 0; i < 150; ++i) {
        if (!w->setCaption(i % 2 ? first : second, &error)) {
            ADD_FAILURE() << error;
            break;
        }
        std::this_thread::yield();
    }
    renaming = false;
    asker.join();
    ::close(fd);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(yes.load() + no.load(), 0);
}

TEST(RuntimeDir, RefusesAnUnsafeFolder)
{
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string keep = saved ? saved : "";
    talvor::test::TempDir tmp;
    ::setenv("XDG_RUNTIME_DIR", tmp.path().c_str(), 1);
    std::string error;
    const std::string dir = runtimeDir(&error);
    ASSERT_EQ(dir, tmp.path() + "/talvor") << error;
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    EXPECT_EQ(runtimeDir(&error), "");
    EXPECT_NE(error.find("open to other users"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(WindowEndpoint::create("unsafe", nullptr, &error));
    EXPECT_NE(error.find("open to other users"), std::string::npos) << error;
    EXPECT_EQ(findWindowByCaption("anything"), 0u);

    if (::geteuid() == 0) {
        ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
        ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
        EXPECT_EQ(runtimeDir(&error), "");
        EXPECT_NE(error.find("another user"), std::string::npos) << error;
        ASSERT_EQ(::chown(dir.c_str(), 0, 0), 0);
    }
    std::filesystem::remove_all(dir);
    std::filesystem::create_symlink("/tmp", dir);
    EXPECT_EQ(runtimeDir(&error), "");
    EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
    std::filesystem::remove(dir);

    ::setenv("XDG_RUNTIME_DIR", (tmp.path() + "/missing").c_str(), 1);
    EXPECT_EQ(runtimeDir(&error), "");
    EXPECT_NE(error.find("Cannot create"), std::string::npos) << error;
    ::setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
}

namespace {

std::string socketOfCaption(const std::string& caption)
{
    const QByteArray bytes(caption.data(), qsizetype(caption.size()));
    return runtimeDir() + "/" +
           QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).left(16).toHex().toStdString();
}

// A plain connection to a window's socket that says nothing; -1 when the
// socket takes none.
int connectQuietly(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TEST(Ipc, AWindowOutOfDescriptorsAnswersAgainOnceTheyAreFree)
{
    Peer starved({"starved peer"});
    ASSERT_TRUE(starved.ready()) << starved.firstLine();
    const WindowHandle h = findWindowByCaption("starved peer");
    ASSERT_NE(h, 0u);
    ASSERT_GT(sendMessage(h, 1009, 0, 0), 0);  // no descriptor left in the peer

    // New connections reach its socket but cannot be accepted for now.
    std::vector<int> waiting;
    for (int k = 0; k < 3; ++k) {
        waiting.push_back(connectQuietly(socketOfCaption("starved peer")));
        EXPECT_GE(waiting.back(), 0) << k;
    }
    talvor::test::serveEventsFor(400);
    EXPECT_TRUE(std::filesystem::is_socket(socketOfCaption("starved peer")));  // still listening

    // Freed over the connection made before, it is reached again through a
    // new one, from another process.
    EXPECT_GT(sendMessage(h, 1010, 0, 0), 0);
    Peer helper({"starved peer's helper", "starved peer"});
    ASSERT_TRUE(helper.ready()) << helper.firstLine();
    const WindowHandle helperWindow = findWindowByCaption("starved peer's helper");
    ASSERT_NE(helperWindow, 0u);
    EXPECT_EQ(sendMessage(helperWindow, 1012, 20, 0), 41);
    for (int fd : waiting)
        ::close(fd);
}

TEST(Ipc, AWindowHoldsABoundedNumberOfConnections)
{
    Peer busy({"busy peer"});
    ASSERT_TRUE(busy.ready()) << busy.firstLine();
    const WindowHandle h = findWindowByCaption("busy peer");
    ASSERT_NE(h, 0u);
    const int before = sendMessage(h, 1011, 0, 0);
    ASSERT_GT(before, 0);

    std::vector<int> idle;
    for (int k = 0; k < 150; ++k) {
        idle.push_back(connectQuietly(socketOfCaption("busy peer")));
        if (k % 20 == 19)
            talvor::test::serveEventsFor(20);  // let the queue drain
    }
    talvor::test::serveEventsFor(400);
    const int held = sendMessage(h, 1011, 0, 0);
    EXPECT_LE(held - before, 64) << held << " descriptors, " << before << " before";

    // Once they close, a new process reaches the window again.
    for (int fd : idle)
        if (fd >= 0)
            ::close(fd);
    talvor::test::serveEventsFor(300);
    Peer helper({"busy peer's helper", "busy peer"});
    ASSERT_TRUE(helper.ready()) << helper.firstLine();
    const WindowHandle helperWindow = findWindowByCaption("busy peer's helper");
    ASSERT_NE(helperWindow, 0u);
    EXPECT_EQ(sendMessage(helperWindow, 1012, 5, 0), 11);
    EXPECT_LE(sendMessage(h, 1011, 0, 0) - before, 2);
}

namespace {

int descriptorsOf(qint64 pid)
{
    std::error_code ec;
    int n = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++n;
    return n;
}

}  // namespace

// Connections that say nothing, or stop in the middle of a frame, held open by
// another process beyond the window's limit: a normal send is still answered
// at once, and they are closed within about two seconds.
TEST(Ipc, AFloodOfIdleAndHalfFrameConnectionsDoesNotLockAWindow)
{
    Peer target({"flooded peer"});
    ASSERT_TRUE(target.ready()) << target.firstLine();
    const qint64 pid = target.process().processId();
    const WindowHandle h = findWindowByCaption("flooded peer");
    ASSERT_NE(h, 0u);
    talvor::test::serveEventsFor(100);
    const int before = descriptorsOf(pid);

    struct Flood {
        const char* name;
        const char* idle;
        const char* half;
    };
    for (const Flood& f : {Flood{"half frames", "0", "200"}, Flood{"idle and half frames", "3000", "200"}}) {
        SCOPED_TRACE(f.name);
        Peer flood({"--flood", QString::fromStdString(socketOfCaption("flooded peer")), f.idle, f.half});
        ASSERT_EQ(flood.firstLine().rfind("FLOODED ", 0), 0u) << flood.firstLine();
        EXPECT_GE(std::stoi(flood.firstLine().substr(8)), std::atoi(f.idle) + std::atoi(f.half));
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(sendMessage(h, 1001, 20, 1, 5000), 41);
        EXPECT_LT(t.elapsed(), 1000);
        // The flood's peer keeps its ends open; the window closes its own.
        EXPECT_TRUE(spinUntil([&]() { return descriptorsOf(pid) <= before + 1; }, 5000))
            << descriptorsOf(pid) << " descriptors, " << before << " before";
        EXPECT_EQ(sendMessage(h, 1001, 3, 1, 5000), 7);
    }
}

// A connection the window closed while it was idle is made again for the
// next message, and a send whose handler takes longer than the idle limit is
// answered over the connection it came by.
TEST(Ipc, IdleConnectionsAreMadeAgainAndLongSendsKeepTheirs)
{
    Peer peer({"idle peer"});
    ASSERT_TRUE(peer.ready()) << peer.firstLine();
    const WindowHandle h = findWindowByCaption("idle peer");
    ASSERT_NE(h, 0u);
    EXPECT_EQ(sendMessage(h, 1001, 1, 0), 2);
    talvor::test::serveEventsFor(2600);  // idle beyond both sides' limits
    EXPECT_EQ(sendMessage(h, 1001, 2, 0), 4);
    EXPECT_TRUE(postMessage(h, 1000, 0, 0));
    talvor::test::serveEventsFor(2600);
    EXPECT_TRUE(postMessage(h, 1000, 1, 0));
    EXPECT_EQ(sendMessage(h, 1003, 0, 0), 2);  // both posts came, in order
    EXPECT_EQ(sendMessage(h, 1006, 3000, 0, 10000), 7);  // sleeps 3 s in its handler
}

// Another process churns connections to a window's socket: it connects and
// closes over and over, or holds many connections that say nothing, send
// whole frames slowly or trickle frames a byte at a time, and opens them
// again as the window closes them.  A client of a third process still finds
// the window and has its send answered, every time.
TEST(Ipc, AChurnOfConnectionsByOneProcessDoesNotSilenceAWindow)
{
    Peer target({"churned peer"});
    ASSERT_TRUE(target.ready()) << target.firstLine();
    const WindowHandle h = findWindowByCaption("churned peer");
    ASSERT_NE(h, 0u);
    for (const char* kind : {"close", "silent", "slow", "trickle"}) {
        SCOPED_TRACE(kind);
        Peer churn({"--churn", QString::fromStdString(socketOfCaption("churned peer")), kind, "60"});
        ASSERT_EQ(churn.firstLine(), "CHURNING");
        talvor::test::serveEventsFor(500);  // under way
        int found = 0, answered = 0;
        const int probes = 12;
        for (int k = 0; k < probes; ++k) {
            found += findWindowByCaption("churned peer") == h ? 1 : 0;
            answered += sendMessage(h, 1001, std::uint32_t(k), 1) == 2 * k + 1 ? 1 : 0;
            talvor::test::serveEventsFor(100);
        }
        EXPECT_EQ(found, probes);
        EXPECT_EQ(answered, probes);
        EXPECT_EQ(churn.process().state(), QProcess::Running) << "the churn ended before the probes";
    }
}

namespace {

// The debug lines of the windows' log category, while one lives.
class WindowLog {
public:
    WindowLog()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("talvor.windows.debug=true"));
        s_lines.clear();
        m_previous = qInstallMessageHandler(&WindowLog::keep);
    }
    ~WindowLog()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    std::vector<std::string> lines() const
    {
        std::lock_guard lock(s_mutex);
        return s_lines;
    }

private:
    static void keep(QtMsgType, const QMessageLogContext& context, const QString& text)
    {
        std::lock_guard lock(s_mutex);
        s_lines.push_back(std::string(context.category ? context.category : "") + ": " + text.toStdString());
    }
    static inline std::mutex s_mutex;
    static inline std::vector<std::string> s_lines;
    QtMessageHandler m_previous = nullptr;
};

// A send to window `target` of this process as it crosses a connection.
std::array<char, 48> sendFrame(std::uint32_t target, std::uint32_t seq, std::uint32_t wParam)
{
    std::array<char, 48> f{};
    const std::uint32_t magic = 0x574C4154, pid = std::uint32_t(::getpid()), msg = 1001;
    const std::uint16_t version = 1, kind = 4;
    const std::int32_t lParam = 1;
    std::memcpy(f.data(), &magic, 4);
    std::memcpy(f.data() + 4, &version, 2);
    std::memcpy(f.data() + 6, &kind, 2);
    std::memcpy(f.data() + 8, &seq, 4);
    std::memcpy(f.data() + 12, &target, 4);
    std::memcpy(f.data() + 16, &pid, 4);
    std::memcpy(f.data() + 20, &msg, 4);
    std::memcpy(f.data() + 24, &wParam, 4);
    std::memcpy(f.data() + 28, &lParam, 4);
    return f;
}

struct Burst {
    int sent = 0;      // sends written before the window closed the connection
    int replies = 0;   // replies read after all were written
    bool closed = false;  // the window closed the connection
    bool rightAnswers = true;
};

// Writes `sends` sends to the window over one connection without reading a
// reply, then reads the replies until every send has its reply or the window
// closes the connection (or nothing comes for 10 s).
Burst unreadBurst(const std::string& path, WindowHandle target, int sends)
{
    Burst b;
    const int fd = connectQuietly(path);
    if (fd < 0)
        return b;
    for (; b.sent < sends; ++b.sent) {
        const auto f = sendFrame(target, std::uint32_t(b.sent + 1), std::uint32_t(b.sent));
        if (::send(fd, f.data(), f.size(), MSG_NOSIGNAL) != ssize_t(f.size()))
            break;
    }
    std::vector<char> pending;
    while (b.replies < b.sent) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0)
            break;  // left open
        char chunk[4096];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            b.closed = true;
            break;
        }
        pending.insert(pending.end(), chunk, chunk + n);
        std::size_t at = 0;
        for (; pending.size() - at >= 48; at += 48) {
            std::uint32_t seq;
            std::int32_t result;
            std::memcpy(&seq, pending.data() + at + 8, 4);
            std::memcpy(&result, pending.data() + at + 32, 4);
            b.rightAnswers = b.rightAnswers && seq == std::uint32_t(b.replies + 1) && result == 2 * b.replies + 1;
            ++b.replies;
        }
        pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(at));
    }
    ::close(fd);
    return b;
}

}  // namespace

// A client that sends and sends and never reads its replies is closed once
// they pass the window's limit (the reason in the debug log); a burst within
// it is answered whole, and the window goes on serving other connections.
TEST(Ipc, RepliesLeftUnreadPastALimitCloseThatConnection)
{
    WindowLog log;
    auto w = WindowEndpoint::create("unread replies", [](std::uint32_t m, std::uint32_t wp, std::int32_t l) {
        return m == 1001 ? std::int32_t(2 * wp) + l : 0;
    });
    ASSERT_TRUE(w);
    const std::string path = socketOfCaption("unread replies");
    Peer other({"unread replies' neighbour", "unread replies"});
    ASSERT_TRUE(other.ready()) << other.firstLine();
    const WindowHandle neighbour = findWindowByCaption("unread replies' neighbour");
    ASSERT_NE(neighbour, 0u);

    struct Row {
        const char* name;
        int sends;
        bool closed;
    };
    for (const Row& row : {Row{"a burst within the limit", 500, false}, Row{"a flood past it", 20000, true}}) {
        SCOPED_TRACE(row.name);
        std::atomic<bool> done{false};
        Burst b;
        std::thread client([&]() {
            b = unreadBurst(path, w->handle(), row.sends);
            done = true;
        });
        // The handler runs here, and another process's sends are answered meanwhile.
        int neighbourAnswers = 0;
        for (int k = 0; !done.load(); ++k) {
            neighbourAnswers += sendMessage(neighbour, 1012, std::uint32_t(k), 0) == 2 * k + 1 ? 1 : 0;
            talvor::test::serveEventsFor(20);
        }
        client.join();
        EXPECT_EQ(b.closed, row.closed) << b.sent << " sent, " << b.replies << " replies read";
        EXPECT_TRUE(b.rightAnswers);
        if (row.closed)
            EXPECT_LT(b.replies, b.sent);
        else
            EXPECT_EQ(b.replies, row.sends);
        EXPECT_GT(neighbourAnswers, 0);
        EXPECT_EQ(sendMessage(neighbour, 1012, 21, 0), 43);
    }
    const auto lines = log.lines();
    const std::string expected = "talvor.windows: window " + std::to_string(w->handle()) +
                                 ": closed a connection of process " + std::to_string(::getpid()) + ": it left ";
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.rfind(expected, 0) == 0 && l.find("replies unread") != std::string::npos; }),
              1);
}

namespace {

// A query whether the window of `caption` listens here, as it crosses a connection.
std::array<char, 48> queryFrame(const std::string& caption, std::uint32_t seq)
{
    std::array<char, 48> q{};
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(caption), QCryptographicHash::Sha256);
    const std::uint32_t magic = 0x574C4154;
    const std::uint16_t version = 1, kind = 1;
    std::memcpy(q.data(), &magic, 4);
    std::memcpy(q.data() + 4, &version, 2);
    std::memcpy(q.data() + 6, &kind, 2);
    std::memcpy(q.data() + 8, &seq, 4);
    std::memcpy(q.data() + 36, digest.constData(), 8);  // the caption looked for
    return q;
}

long nowMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return long(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Waits for the window's answer to query seq (system calls only): 1 when it
// came and names window `target`; 0 when the connection ended without it;
// -1 when nothing came for ms.
int answerOf(int fd, std::uint32_t seq, WindowHandle target, int ms)
{
    char a[48];
    std::size_t got = 0;
    const long end = nowMs() + ms;
    while (got < sizeof a) {
        pollfd p{fd, POLLIN, 0};
        const long left = end - nowMs();
        if (left <= 0 || ::poll(&p, 1, int(left)) <= 0)
            return -1;
        const ssize_t n = ::recv(fd, a + got, sizeof a - got, 0);
        if (n <= 0)
            return 0;
        got += std::size_t(n);
    }
    std::uint16_t kind;
    std::uint32_t s;
    std::int32_t result;
    std::memcpy(&kind, a + 6, 2);
    std::memcpy(&s, a + 8, 4);
    std::memcpy(&result, a + 32, 4);
    return kind == 2 && s == seq && result == std::int32_t(target) ? 1 : 0;
}

// What the processes of a crowd tell the test, in memory shared with them.
struct CrowdCounts {
    std::atomic<int> stop{0};
    std::atomic<int> probesDone{0};
    std::atomic<int> probesAnswered{0};
    std::atomic<int> spoken{0};  // second queries answered
    std::atomic<int> lost{0};    // second queries written whole and never answered
};

// Processes forked from this one that crowd a window's socket with raw
// connections.  After fork they make system calls only (this process has
// threads) and end with _exit.
class Crowd {
public:
    Crowd(const std::string& path, const std::string& caption, WindowHandle target)
    {
        m_counts = static_cast<CrowdCounts*>(
            ::mmap(nullptr, sizeof(CrowdCounts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        new (m_counts) CrowdCounts;
        m_path = path;
        m_query = queryFrame(caption, 0);
        m_target = target;
    }
    ~Crowd()
    {
        stopAll();
        ::munmap(m_counts, sizeof(CrowdCounts));
    }
    CrowdCounts& counts() { return *m_counts; }

    // A process that holds 8 connections, each with half a frame sent, and
    // opens each again as the window closes it; it closes its oldest and
    // opens a new one every 100 ms, so that none is ever a second old.
    pid_t holder() { return start([this]() { hold(); }); }
    // A process that, over and over, opens a connection and asks over it
    // whether the window is there; once answered, asks again and at once
    // opens another connection, which may close one of its own for room (the
    // one with the question on its way must stay); then closes both.
    pid_t speaker(int id) { return start([this, id]() { speak(id); }); }
    // A process that asks `probes` times over a new connection, each time
    // pausing `pauseMs` between connecting and asking.
    pid_t probe(int probes, int pauseMs) { return start([=, this]() { ask(probes, pauseMs); }); }

    void stopAll()
    {
        m_counts->stop = 1;
        for (pid_t p : m_pids) {
            ::kill(p, SIGKILL);
            ::waitpid(p, nullptr, 0);
        }
        m_pids.clear();
    }

private:
    template <class Body>
    pid_t start(Body body)
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Nothing of this process's but the shared counts: a copy of one
            // of its window's connections would keep it open.
#ifdef SYS_close_range
            if (::syscall(SYS_close_range, 3u, ~0u, 0) != 0)
#endif
                for (int fd = 3; fd < 4096; ++fd)
                    ::close(fd);
            body();
            ::_exit(0);
        }
        if (pid > 0)
            m_pids.push_back(pid);
        return pid;
    }

    static void pause(int ms) { ::poll(nullptr, 0, ms); }

    int connectOne() const { return connectQuietly(m_path); }

    bool sendQuery(int fd, std::uint32_t seq) const
    {
        std::array<char, 48> q = m_query;
        std::memcpy(q.data() + 8, &seq, 4);
        return ::send(fd, q.data(), q.size(), MSG_NOSIGNAL) == ssize_t(q.size());
    }

    int answer(int fd, std::uint32_t seq, int ms) const { return answerOf(fd, seq, m_target, ms); }

    void hold()
    {
        const char half[20] = {'T', 'A', 'L', 'W', 1, 0, 3, 0};
        int fds[8];
        long opened[8];
        std::fill(std::begin(fds), std::end(fds), -1);
        long recycle = nowMs() + 100;
        while (!m_counts->stop.load()) {
            const long now = nowMs();
            for (int k = 0; k < 8; ++k)
                if (fds[k] < 0 && (fds[k] = connectOne()) >= 0) {
                    (void)!::send(fds[k], half, sizeof half, MSG_NOSIGNAL | MSG_DONTWAIT);
                    opened[k] = now;
                }
            if (now >= recycle) {
                int oldest = -1;
                for (int k = 0; k < 8; ++k)
                    if (fds[k] >= 0 && (oldest < 0 || opened[k] < opened[oldest]))
                        oldest = k;
                if (oldest >= 0) {
                    ::close(fds[oldest]);
                    fds[oldest] = -1;
                }
                recycle = now + 100;
            }
            pollfd p[8];
            for (int k = 0; k < 8; ++k)
                p[k] = pollfd{fds[k], POLLIN, 0};
            if (::poll(p, 8, 10) <= 0)
                continue;
            for (int k = 0; k < 8; ++k) {
                char sink[64];
                if (fds[k] >= 0 && p[k].revents != 0 && ::recv(fds[k], sink, sizeof sink, MSG_DONTWAIT) <= 0) {
                    ::close(fds[k]);  // closed by the window (or refused)
                    fds[k] = -1;
                }
            }
        }
    }

    void speak(int id)
    {
        std::uint32_t seq = std::uint32_t(id) << 20;
        while (!m_counts->stop.load()) {
            const int c = connectOne();
            if (c < 0) {
                pause(1);
                continue;
            }
            // Once answered over it, the connection is one the window holds.
            if (!sendQuery(c, ++seq) || answer(c, seq, 3000) != 1 || !sendQuery(c, ++seq)) {
                ::close(c);
                continue;
            }
            const int room = connectOne();
            if (answer(c, seq, 5000) == 1)
                ++m_counts->spoken;
            else
                ++m_counts->lost;
            if (room >= 0) {
                // Taken or refused: the window has seen it once this answers or ends.
                if (sendQuery(room, ++seq))
                    answer(room, seq, 3000);
                ::close(room);
            }
            ::close(c);
        }
    }

    void ask(int probes, int pauseMs)
    {
        std::uint32_t seq = 0;
        for (int k = 0; k < probes && !m_counts->stop.load(); ++k) {
            const int fd = connectOne();
            if (fd >= 0) {
                pause(pauseMs);
                if (sendQuery(fd, ++seq) && answer(fd, seq, 5000) == 1)
                    ++m_counts->probesAnswered;
                ::close(fd);
            }
            pause(20);
        }
        m_counts->probesDone = 1;
    }

    CrowdCounts* m_counts = nullptr;
    std::string m_path;
    std::array<char, 48> m_query{};
    WindowHandle m_target = 0;
    std::vector<pid_t> m_pids;
};

}  // namespace

// Processes beyond the per-process limit each hold their 8 connections busy
// with half a frame and open them again as they go, so that the window is
// full of connections none of which may be closed quietly.  A process that
// holds none still gets one and has its question answered, even when it
// takes its time to ask; and a question sent over a connection just before
// its process opens one more (which would close a quiet one of its own) is
// always answered, never lost with a connection closed under it.
TEST(Ipc, ManyProcessesHoldingTheirConnectionsBusyDoNotSilenceAWindow)
{
    WindowLog log;
    const std::string caption = "crowded window";
    auto w = WindowEndpoint::create(caption, [](std::uint32_t m, std::uint32_t wp, std::int32_t l) {
        return m == 1001 ? std::int32_t(2 * wp) + l : 0;
    });
    ASSERT_TRUE(w);
    struct Row {
        int holders;
        int speakers;
    };
    for (const Row& row : {Row{8, 2}, Row{16, 3}}) {
        SCOPED_TRACE(std::to_string(row.holders) + " processes holding 8 connections each");
        Crowd crowd(socketOfCaption(caption), caption, w->handle());
        for (int k = 0; k < row.holders; ++k)
            ASSERT_GT(crowd.holder(), 0);
        talvor::test::serveEventsFor(300);  // the window is full
        std::vector<pid_t> speakers;
        for (int k = 0; k < row.speakers; ++k) {
            speakers.push_back(crowd.speaker(k + 1));
            ASSERT_GT(speakers.back(), 0);
        }
        const int probes = 8;
        const pid_t probe = crowd.probe(probes, 150);
        ASSERT_GT(probe, 0);
        EXPECT_TRUE(spinUntil([&]() { return crowd.counts().probesDone.load() == 1; }, 30000));
        crowd.stopAll();
        EXPECT_EQ(crowd.counts().probesAnswered.load(), probes);
        EXPECT_EQ(crowd.counts().lost.load(), 0) << crowd.counts().spoken.load() << " answered";
        EXPECT_GT(crowd.counts().spoken.load(), 0);
        // The probe is never refused; a speaker, which holds two at most, is
        // refused only because the window is full, never for its own.
        const std::string refused = "refused a connection of process ";
        std::vector<std::string> wrong;
        for (const std::string& l : log.lines()) {
            bool bad = l.find(refused + std::to_string(probe) + ":") != std::string::npos ||
                       l.find(refused + std::to_string(probe) + ",") != std::string::npos;
            for (pid_t s : speakers)
                bad = bad || l.find(refused + std::to_string(s) + ": its connections are all in use") != std::string::npos;
            if (bad)
                wrong.push_back(l);
        }
        EXPECT_EQ(wrong.size(), 0u) << wrong.front();
    }
    // Once they have gone, another process reaches the window as ever.
    Peer helper({"crowded window's helper", QString::fromStdString(caption)});
    ASSERT_TRUE(helper.ready()) << helper.firstLine();
    const WindowHandle helperWindow = findWindowByCaption("crowded window's helper");
    ASSERT_NE(helperWindow, 0u);
    EXPECT_EQ(sendMessage(helperWindow, 1012, 5, 0), 11);
}

// A process whose 8 connections to a window are all busy (each has brought
// part of a frame) has a ninth closed unheard, and the window's log names it;
// once one of its own is quiet, that one makes room for the next.
TEST(Ipc, AProcessWhoseEightConnectionsAreBusyIsRefusedANinth)
{
    WindowLog log;
    const std::string caption = "window of a busy process";
    auto w = WindowEndpoint::create(caption, nullptr);
    ASSERT_TRUE(w);
    const std::string path = socketOfCaption(caption);
    std::vector<int> busy;
    for (int k = 0; k < 8; ++k) {
        busy.push_back(connectQuietly(path));
        ASSERT_GE(busy.back(), 0);
        ASSERT_EQ(::send(busy.back(), queryFrame(caption, 100 + k).data(), 20, MSG_NOSIGNAL), 20);
    }
    const auto ask = [&](std::uint32_t seq) {
        const int fd = connectQuietly(path);
        const auto q = queryFrame(caption, seq);
        const bool sent = fd >= 0 && ::send(fd, q.data(), q.size(), MSG_NOSIGNAL) == ssize_t(q.size());
        const int r = sent ? answerOf(fd, seq, w->handle(), 5000) : 0;
        if (fd >= 0)
            ::close(fd);
        return r;
    };
    EXPECT_EQ(ask(1), 0);
    const std::string refused = "talvor.windows: window " + std::to_string(w->handle()) +
                                ": refused a connection of process " + std::to_string(::getpid()) +
                                ": its connections are all in use";
    const auto lines = log.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), refused), lines.end());

    // The rest of the first one's frame: it is answered, and then quiet.
    ASSERT_EQ(::send(busy[0], queryFrame(caption, 100).data() + 20, 28, MSG_NOSIGNAL), 28);
    ASSERT_EQ(answerOf(busy[0], 100, w->handle(), 5000), 1);
    EXPECT_EQ(ask(2), 1);
    char c;
    EXPECT_EQ(::recv(busy[0], &c, 1, 0), 0);  // closed for the new one
    for (int fd : busy)
        ::close(fd);
}
