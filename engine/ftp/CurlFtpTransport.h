#pragma once
// The FTP transport on libcurl: one easy handle on its own multi handle for the life of the
// object. Every command goes through the multi handle, so the control connection stays in its
// cache and is reused; a remote file is moved by driving the multi handle from ReadFile and
// WriteFile, with curl's callbacks paused between blocks. Two transports therefore stream at once
// on one thread, each as fast as its caller asks for blocks.
//
// The password reaches libcurl only as an option, never inside a URL or a command text of ours.
// Replies are taken from the header callback, which sees only what the server sends; the trace
// shows commands too, with the argument of PASS masked.
//
// libcurl reads listings in ASCII mode and turns a bare CR into a line end there, so a listed
// name holding CR arrives cut in two (a name the server does not know, and a line that is no
// entry); no entry ever carries the CR. A server that drops the control connection between
// requests is reached again, with a new login, by the next request.

#include "engine/ftp/FtpReplyReader.h"
#include "engine/ftp/FtpTransport.h"

#include <curl/curl.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quillon {

struct FtpTimeouts {
    long connectMs = 10000;  // reaching the server
    long replySeconds = 10;  // each reply of the server
    long stallSeconds = 10;  // a data connection that moves no byte this long fails
};

class CCurlFtpTransport : public CFtpTransport {
public:
    explicit CCurlFtpTransport(const FtpTimeouts& timeouts = FtpTimeouts());
    ~CCurlFtpTransport() override;
    CCurlFtpTransport(const CCurlFtpTransport&) = delete;
    CCurlFtpTransport& operator=(const CCurlFtpTransport&) = delete;

    // Take effect with the next Connect.
    void SetTimeouts(const FtpTimeouts& timeouts) { m_timeouts = timeouts; }
    // Receives the protocol exchange line by line for diagnosis: "> " commands sent (PASS
    // masked), "< " replies, "* " libcurl's notes. Takes effect with the next Connect.
    void SetTrace(std::function<void(const std::string&)> trace) { m_trace = std::move(trace); }

    bool Connect(const CFtpLoginInfo& login) override;
    void Disconnect() override;
    bool IsConnected() const override { return m_connected; }
    bool GetCurrentDirectory(std::string& folder) override;
    bool SetCurrentDirectory(const std::string& folder) override;
    bool CreateDirectory(const std::string& folder) override;
    bool RemoveDirectory(const std::string& folder) override;
    bool RemoveFile(const std::string& path) override;
    bool RenameFile(const std::string& from, const std::string& to) override;
    bool ConfirmsFile(const std::string& path) override;
    bool ListFolder(const std::string& folder, FtpListing& listing) override;
    bool OpenFile(const std::string& path, FtpFileMode mode) override;
    bool IsFileOpen() const override { return m_fileOpen; }
    bool ReadFile(void* buffer, size_t size, size_t& bytesRead) override;
    bool WriteFile(const void* data, size_t size) override;
    bool CloseFile() override;
    std::string GetLastResponse() const override { return m_replies.GetLastReply(); }
    std::string GetErrorText() const override { return m_errorText; }

    // Whether listings go by MLSD (the server offered MLST in its features) or by LIST.
    bool UsesMlsd() const { return m_useMlsd; }
    // Polls that waited longer than a moment while libcurl named no socket: only a timer of its
    // own (a time-out seconds away) could end them, and the request stood still meanwhile.
    size_t GetBlindWaits() const { return m_blindWaits; }

private:
    struct EasyDeleter {
        void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
    };
    struct MultiDeleter {
        void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
    };
    struct ListDeleter {
        void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    };
    enum class Sink { None, Collect, Stream };
    static constexpr int kLongestWaitMs = 1000;
    // Without a socket to watch: this many polls return at once, then each waits this long.
    static constexpr int kIdleRoundsAtOnce = 16;
    static constexpr int kIdleWaitMs = 10;

    bool Fail(const std::string& text);
    // The failure of the operation just run, in the most telling words available.
    bool FailOperation();
    bool RequireIdle();
    bool CheckName(const std::string& path);
    bool ConfigureConnection(const CFtpLoginInfo& login);
    // Clears the per-operation state and options and points the handle at the URL.
    bool BeginOperation(const std::string& url, Sink sink);
    bool SetQuote(const std::vector<std::string>& commands);
    bool AddToMulti();
    bool RemoveFromMulti();
    // Runs the transfer until enough() holds, it pauses, or it ends.
    void Drive(const std::function<bool()>& enough);
    // How long the next poll may wait for libcurl's sockets.
    int WaitMs();
    bool Resume();
    bool RunToEnd();
    // Enters the folder and lists it into m_collected.
    bool CollectListing(const std::string& path);
    // One command sent as it stands; TRUE when its reply begins with the expected digit. The
    // command's failure keeps the connection.
    bool RunCommand(const std::string& command, char expected);
    std::string RootUrl() const;
    void ResetFileState();
    size_t Unread() const { return m_inbox.size() - m_inboxPos; }

    void Trace(const char* prefix, const char* data, size_t size);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnWrite(char* data, size_t size, size_t count, void* self);
    static size_t OnRead(char* buffer, size_t size, size_t count, void* self);
    static int OnDebug(CURL* easy, curl_infotype type, char* data, size_t size, void* self);

    FtpTimeouts m_timeouts;
    std::function<void(const std::string&)> m_trace;
    std::unique_ptr<CURL, EasyDeleter> m_easy;
    std::unique_ptr<CURLM, MultiDeleter> m_multi;
    std::unique_ptr<curl_slist, ListDeleter> m_quote;
    char m_curlError[CURL_ERROR_SIZE] = {};

    std::string m_host; // as it goes into a URL (an IPv6 address in brackets)
    long m_port = 21;
    bool m_connected = false;
    bool m_useMlsd = false;
    bool m_listAll = true;
    std::string m_currentFolder = "/";

    CFtpReplyReader m_replies;
    std::string m_errorText;
    std::string m_driveFailure;

    // Polls in a row in which libcurl named no socket to wait for.
    int m_idleRounds = 0;
    size_t m_blindWaits = 0;

    // The operation in flight.
    bool m_inMulti = false;
    bool m_done = false;
    CURLcode m_result = CURLE_OK;
    Sink m_sink = Sink::None;
    bool m_started = false; // a data callback has run: the server accepted the transfer
    bool m_paused = false;
    std::string m_collected;
    std::string m_inbox;
    size_t m_inboxPos = 0;
    size_t m_wanted = 0;
    const char* m_outData = nullptr;
    size_t m_outLeft = 0;
    bool m_finishing = false;
    bool m_fileOpen = false;
    FtpFileMode m_fileMode = FtpFileMode::Read;
};

} // namespace quillon
