// Korvath's remote end on a real Unix socket: frames answered, cut, refused or timed out, a peer
// of another user ignored, and the socket file gone at the end.

#include "GuiTest.h"

#include "support/TempHome.h"
#include "tray/RemoteEnd.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <future>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using quillon::test::WaitFor;

namespace {

// Builds an 8-byte header: the code and then the length, each as four little-endian bytes,
// followed by the bytes as given. The length is not taken from the bytes, so a test can promise
// more or fewer than it sends. For example, 582 is 0x246, giving 0x46 0x02 0x00 0x00.
std::string Frame(uint32_t code, uint32_t length, const std::string& bytes)
{
    std::string frame(8, '\0');
    for (int i = 0; i < 4; ++i) {
        frame[static_cast<size_t>(i)] = static_cast<char>(code >> (8 * i));
        frame[static_cast<size_t>(4 + i)] = static_cast<char>(length >> (8 * i));
    }
    return frame + bytes;
}

int Connect(const std::string& path)
{
    // `SOCK_CLOEXEC` keeps this descriptor out of any program started by exec.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The zero-initialised address plus the size-minus-one bound keep `sun_path` terminated;
    // longer paths are cut.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // On failure the descriptor is closed and -1 returned, which `Exchange` reports as "no
    // connection".
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends the bytes, then reads the answer: its value, "closed" when the end closed without one.
std::string Exchange(const std::string& path, const std::string& bytes)
{
    const int fd = Connect(path);
    if (fd < 0)
        return "no connection";
    size_t sent = 0;
    while (sent < bytes.size()) {
        // `MSG_NOSIGNAL` turns a send to an end that already closed into an error instead of
        // `SIGPIPE`. The loop then stops, and the answer is still read.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<size_t>(n);
    }
    unsigned char answer[4];
    size_t got = 0;
    // Exactly four bytes are read; an end that closes before four arrive gives "closed".
    while (got < 4) {
        const ssize_t n = recv(fd, answer + got, 4 - got, 0);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    if (got < 4)
        return "closed";
    // Decodes the four bytes as a little-endian number and returns it as decimal text.
    return std::to_string(answer[0] | answer[1] << 8 | answer[2] << 16 | answer[3] << 24);
}

// Runs the exchange on a thread of its own while the event loop serves the end.
std::string Served(const std::string& path, const std::string& bytes)
{
    // `get()` after `WaitFor` still blocks until the exchange ends if the 10-second bound ran out.
    auto result = std::async(std::launch::async, [&] { return Exchange(path, bytes); });
    WaitFor([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        10000);
    return result.get();
}

} // namespace

class RemoteEndTest : public QObject {
    Q_OBJECT

private slots:
    void framesAreAnsweredCutOrRefused()
    {
        TempDir dir;
        std::vector<std::pair<int, std::string>> seen;
        const std::string path = dir.Str() + "/korvath.sock";
        {
            // Records every call and answers 1 only for code 582 with non-empty data; everything
            // else gets 0.
            CRemoteEnd end([&seen](int code, const std::string& data) {
                seen.emplace_back(code, data);
                return code == 582 && !data.empty() ? 1 : 0;
            });
            std::string error;
            QVERIFY2(end.Listen(path, error), error.c_str());

            // "exit" plus 996 zero bytes is exactly 1000 bytes, matching the length in its header.
            const std::string big = "exit" + std::string(996, '\0');
            QCOMPARE(Served(path, Frame(582, 4, "exit")), std::string("1"));
            QCOMPARE(seen.back(), (std::pair<int, std::string>{582, "exit"}));
            QCOMPARE(Served(path, Frame(582, 1000, big)), std::string("1"));
            // Of the 1000 bytes sent, the handler receives only 255.
            QCOMPARE(seen.back().second.size(), size_t(255));
            QCOMPARE(Served(path, Frame(583, 4, "exit")), std::string("0"));
            QCOMPARE(Served(path, Frame(582, 0, "")), std::string("0"));
            // Handler calls so far: the oversized frame and the half frame must add none.
            const size_t before = seen.size();
            // Far too long: closed without reading it.
            QCOMPARE(Served(path, Frame(582, 10 * 1024 * 1024, "exit")), std::string("closed"));
            QCOMPARE(seen.size(), before);

            // Half a frame, then silence: closed after its time.
            auto half = std::async(std::launch::async, [&] {
                const int fd = Connect(path);
                // The header promises 10 bytes, but only 2 follow.
                const std::string part = Frame(582, 10, "ex");
                send(fd, part.data(), part.size(), MSG_NOSIGNAL);
                char byte;
                // `recv` returns 0 once the end closes the connection. The 6-second wait bounds
                // the end's timeout.
                const ssize_t n = recv(fd, &byte, 1, 0);
                close(fd);
                return n;
            });
            QVERIFY(WaitFor([&] {
                return half.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            }, 6000));
            QCOMPARE(half.get(), ssize_t(0));
            QCOMPARE(seen.size(), before);
            // The socket file stays while the end exists and is gone once it is destroyed at the
            // end of the scope.
            QVERIFY(std::filesystem::exists(path));
        }
        QVERIFY(!std::filesystem::exists(path));
    }

    void aPeerOfAnotherUserGetsNoAnswer()
    {
        // Switching to another user's ids with `setgid` and `setuid` needs root.
        if (geteuid() != 0)
            QSKIP("only root can start a peer of another user");
        // A folder that every user can reach (the temporary folders of the tests are private).
        char folder[] = "/tmp/korvath-peer-XXXXXX";
        // `mkdtemp` replaces the XXXXXX and creates the folder. Its permissions are then opened so
        // the other user can reach the socket inside.
        QVERIFY(mkdtemp(folder));
        std::filesystem::permissions(folder, std::filesystem::perms::all);
        // The destructor removes the folder on every way out of the test, including a failed
        // `QVERIFY`, which returns early.
        struct Remove {
            std::string path;
            ~Remove() { std::filesystem::remove_all(path); }
        } cleanup{folder};
        const std::string path = std::string(folder) + "/korvath.sock";
        int calls = 0;
        CRemoteEnd end([&calls](int, const std::string&) {
            ++calls;
            return 1;
        });
        std::string error;
        QVERIFY2(end.Listen(path, error), error.c_str());
        // With the socket open to all users, a refusal can only come from the end's own check of
        // its peer, not from the file's permissions.
        chmod(path.c_str(), 0777);
        // The group is switched before the user, because after `setuid` the process can no longer
        // change its group. Child exit codes: 3 = ids not switched, 4 = no connection, 1 = an
        // answer came, 0 = closed without one.
        const pid_t child = fork();
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
            const std::string answer = Exchange(path, Frame(582, 4, "exit"));
            _exit(answer == "closed" ? 0 : answer == "no connection" ? 4 : 1);
        }
        int status = -1;
        // Polled with `WNOHANG` inside `WaitFor` rather than a blocking `waitpid`, so the end
        // keeps being served.
        QVERIFY(WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, 10000));
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(calls, 0);
        // Our own still gets its answer.
        QCOMPARE(Served(path, Frame(582, 5, "exits")), std::string("1"));
    }

    void somethingElseAtThePathIsLeftAlone()
    {
        TempDir dir;
        const std::string path = dir.Str() + "/korvath.sock";
        // A regular file at the path must make `Listen` fail and must keep its content.
        WriteTextFile(path, "not a socket");
        CRemoteEnd end([](int, const std::string&) { return 1; });
        std::string error;
        QVERIFY(!end.Listen(path, error));
        QCOMPARE(ReadTextFile(path), std::string("not a socket"));
    }
};

QUILLON_GUI_TEST(RemoteEndTest)
#include "RemoteEndTest.moc"
