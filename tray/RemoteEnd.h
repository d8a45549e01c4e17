#pragma once
// Korvath's remote end: a Unix-domain socket in the user's runtime folder through which another
// program of the same user may end Korvath. A frame is the data code (32-bit little-endian), the
// length (32-bit little-endian) and the bytes; at most 255 of them reach the handler, the rest is
// read and dropped. The answer is the handler's, as a 32-bit little-endian value, and the
// connection then ends. A peer of another user, a length above 64 KiB, or a frame not complete
// within 2 s ends the connection without an answer. Everything runs in the event loop and never
// blocks it.

#include "platform/files/FileDescriptor.h"

#include <QObject>

#include <functional>
#include <list>
#include <memory>
#include <string>

class QSocketNotifier;
class QTimer;

class CRemoteEnd : public QObject {
    Q_OBJECT
public:
    static constexpr size_t kMaxTaken = 255;
    static constexpr uint32_t kMaxLength = 64 * 1024;
    static constexpr int kFrameTimeoutMs = 2000;

    using Handler = std::function<int(int code, const std::string& data)>;

    explicit CRemoteEnd(Handler handler);
    // Stops listening and removes the socket file.
    ~CRemoteEnd() override;

    // Listens at the path. A socket file of ours left there by an ended process is removed first
    // (the caller holds the program's instance guard, so no live Korvath owns it); anything else
    // at the path is left alone and the listening fails.
    bool Listen(const std::string& path, std::string& error);
    const std::string& GetPath() const { return m_strPath; }

private:
    struct Connection {
        quillon::CUniqueFd fd;
        std::unique_ptr<QSocketNotifier> notifier;
        std::unique_ptr<QTimer> deadline;
        std::string header;
        uint32_t length = 0;
        uint32_t received = 0;
        std::string data;
    };

    void OnAccept();
    void OnReadable(Connection* connection);
    void Drop(Connection* connection);

    Handler m_handler;
    quillon::CUniqueFd m_listener;
    std::unique_ptr<QSocketNotifier> m_pAccept;
    std::list<std::unique_ptr<Connection>> m_connections;
    std::string m_strPath;
};
