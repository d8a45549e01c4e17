/*
 * Serves a local stream socket at a path. Listen binds it, and OnAccept takes each waiting peer of
 * the same user and gives it a read notifier and a deadline timer. OnReadable collects one frame:
 * an 8-byte header holding a code and a length, both little-endian, followed by that many bytes.
 * The handler's result is sent back as four little-endian bytes and the connection is dropped. The
 * same happens on end of stream, a read error, an oversized length or the deadline.
 */
#include "tray/RemoteEnd.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Reads four bytes at the offset, lowest first: the bytes 01 02 00 00 give 0x0201, which is 513.
uint32_t ReadLe32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

} // namespace

CRemoteEnd::CRemoteEnd(Handler handler) : m_handler(std::move(handler)) {}

CRemoteEnd::~CRemoteEnd()
{
    // Connections go before the accept notifier, and the path is unlinked only when Listen had
    // succeeded.
    m_connections.clear();
    m_pAccept.reset();
    if (m_listener.Get() >= 0 && !m_strPath.empty())
        unlink(m_strPath.c_str());
}

bool CRemoteEnd::Listen(const std::string& path, std::string& error)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The path plus its terminating NUL must fit sun_path; an empty path is refused too.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        error = "socket path too long: " + path;
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    struct stat info {};
    // An existing entry is removed only when it is a socket owned by this user; anything else
    // fails the call and is left in place.
    if (lstat(path.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode) || info.st_uid != getuid()) {
            error = "not a socket of ours: " + path;
            return false;
        }
        if (unlink(path.c_str()) != 0) {
            error = "cannot remove the old socket: " + std::string(std::strerror(errno));
            return false;
        }
    }
    quillon::CUniqueFd listener(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (listener.Get() < 0 ||
        bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener.Get(), 8) != 0) {
        error = "cannot listen at " + path + ": " + std::strerror(errno);
        return false;
    }
    m_listener = std::move(listener);
    m_strPath = path;
    m_pAccept = std::make_unique<QSocketNotifier>(m_listener.Get(), QSocketNotifier::Read);
    connect(m_pAccept.get(), &QSocketNotifier::activated, this, [this] { OnAccept(); });
    return true;
}

void CRemoteEnd::OnAccept()
{
    // One activation may stand for several waiting peers, so accepting goes on until accept4
    // fails, which on the non-blocking listener includes an empty backlog.
    for (;;) {
        quillon::CUniqueFd fd(accept4(m_listener.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (fd.Get() < 0)
            return;
        // Only the user's own programs may talk to it.
        ucred peer {};
        socklen_t size = sizeof peer;
        if (getsockopt(fd.Get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid())
            continue;
        auto connection = std::make_unique<Connection>();
        Connection* raw = connection.get();
        connection->fd = std::move(fd);
        connection->notifier =
            std::make_unique<QSocketNotifier>(connection->fd.Get(), QSocketNotifier::Read);
        connect(connection->notifier.get(), &QSocketNotifier::activated, this,
            [this, raw] { OnReadable(raw); });
        connection->deadline = std::make_unique<QTimer>();
        connection->deadline->setSingleShot(true);
        connect(connection->deadline.get(), &QTimer::timeout, this, [this, raw] { Drop(raw); });
        connection->deadline->start(kFrameTimeoutMs);
        m_connections.push_back(std::move(connection));
    }
}

void CRemoteEnd::OnReadable(Connection* connection)
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(connection->fd.Get(), buffer, sizeof buffer);
        if (got == 0) {
            Drop(connection);
            return;
        }
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // EAGAIN means everything sent so far has been read; a partial frame waits for the
            // next activation.
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                Drop(connection);
            return;
        }
        size_t at = 0;
        const size_t count = static_cast<size_t>(got);
        while (at < count) {
            if (connection->header.size() < 8) {
                const size_t take = std::min(8 - connection->header.size(), count - at);
                connection->header.append(buffer + at, take);
                at += take;
                if (connection->header.size() < 8)
                    continue;
                // The length is in header bytes 4 to 7, and the code in bytes 0 to 3.
                connection->length = ReadLe32(connection->header, 4);
                if (connection->length > kMaxLength) {
                    Drop(connection);
                    return;
                }
            }
            // All of the frame's bytes count towards received, but data stops growing at
            // kMaxTaken: with no room left, a take of 100 adds 100 to received and nothing to
            // data.
            const size_t take = std::min<size_t>(connection->length - connection->received, count - at);
            const size_t room = kMaxTaken - std::min(kMaxTaken, connection->data.size());
            connection->data.append(buffer + at, std::min(take, room));
            connection->received += static_cast<uint32_t>(take);
            at += take;
            // A zero length is complete as soon as the header is: take is 0, received equals 0 and
            // the frame is answered.
            if (connection->received == connection->length)
                break;
        }
        if (connection->header.size() == 8 && connection->received == connection->length) {
            const int code = static_cast<int>(ReadLe32(connection->header, 0));
            const uint32_t answer =
                static_cast<uint32_t>(m_handler ? m_handler(code, connection->data) : 0);
            unsigned char bytes[4] = {static_cast<unsigned char>(answer),
                static_cast<unsigned char>(answer >> 8), static_cast<unsigned char>(answer >> 16),
                static_cast<unsigned char>(answer >> 24)};
            // Four bytes fit the empty send buffer of a fresh connection; a peer that has left
            // gets no answer, and there is no one else to tell.
            if (send(connection->fd.Get(), bytes, sizeof bytes, MSG_NOSIGNAL) != sizeof bytes)
                errno = 0;
            Drop(connection);
            return;
        }
    }
}

void CRemoteEnd::Drop(Connection* connection)
{
    // Deleted later: this may run inside the connection's own notifier or timer.
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if (it->get() == connection) {
            std::shared_ptr<Connection> gone(std::move(*it));
            m_connections.erase(it);
            gone->notifier->setEnabled(false);
            gone->deadline->stop();
            // The lambda's copy of gone is the last owner, so the connection is deleted only once
            // the queued call has run and the lambda is destroyed.
            QTimer::singleShot(0, this, [gone] {});
            return;
        }
    }
}
