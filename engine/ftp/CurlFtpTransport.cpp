#include "engine/ftp/CurlFtpTransport.h"

#include "engine/ftp/FtpListParser.h"
#include "engine/ftp/FtpPaths.h"
#include "engine/ftp/FtpReplyReader.h"
#include "model/app/FtpLoginInfo.h"
#include "platform/system/Clock.h"
#include "platform/text/StrUtil.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>

#include <sys/select.h>

namespace quillon {

namespace {

void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw std::runtime_error("libcurl cannot be initialised");
    });
}

template <typename T>
bool SetOption(CURL* easy, CURLoption option, T value)
{
    return curl_easy_setopt(easy, option, value) == CURLE_OK;
}

// A host address goes into a URL; anything that would change what the URL means is refused.
bool MakeUrlHost(const std::string& address, std::string& host)
{
    if (address.empty())
        return false;
    const bool bracketed = address.front() == '[' && address.back() == ']' && address.size() > 2;
    const std::string inner = bracketed ? address.substr(1, address.size() - 2) : address;
    if (inner.find(':') != std::string::npos) {
        const bool ipv6 = std::all_of(inner.begin(), inner.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')
                || c == ':' || c == '.';
        });
        if (!ipv6)
            return false;
        host = "[" + inner + "]";
        return true;
    }
    if (bracketed)
        return false;
    const bool plain = std::all_of(inner.begin(), inner.end(), [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
            || c == '.' || c == '-' || c == '_' || u >= 0x80;
    });
    if (!plain)
        return false;
    host = inner;
    return true;
}

} // namespace

CCurlFtpTransport::CCurlFtpTransport(const FtpTimeouts& timeouts) : m_timeouts(timeouts)
{
    InitCurlOnce();
    m_easy.reset(curl_easy_init());
    m_multi.reset(curl_multi_init());
    if (!m_easy || !m_multi)
        throw std::bad_alloc();
}

CCurlFtpTransport::~CCurlFtpTransport()
{
    // The easy handle must leave the multi handle before either is cleaned up.
    RemoveFromMulti();
    m_multi.reset();
    m_easy.reset();
}

bool CCurlFtpTransport::Fail(const std::string& text)
{
    m_errorText = text;
    return false;
}

bool CCurlFtpTransport::FailOperation()
{
    if (!m_driveFailure.empty())
        return Fail(m_driveFailure);
    // The server's own refusal says most; a time-out or a broken connection has only libcurl's words.
    const std::vector<FtpReply>& replies = m_replies.GetReplies();
    if (!replies.empty() && replies.back().code >= 400)
        return Fail(JoinReplyLines(replies.back(), " "));
    if (m_curlError[0])
        return Fail(m_curlError);
    if (m_result != CURLE_OK)
        return Fail(curl_easy_strerror(m_result));
    return Fail("The FTP transfer failed");
}

bool CCurlFtpTransport::RequireIdle()
{
    if (!m_connected)
        return Fail("Not connected to an FTP server");
    if (m_fileOpen)
        return Fail("A remote file is still open");
    return true;
}

bool CCurlFtpTransport::CheckName(const std::string& path)
{
    if (HasLineBreakOrNul(path))
        return Fail("The remote name holds a line break or a NUL character and is not sent");
    return true;
}

bool CCurlFtpTransport::ConfigureConnection(const CFtpLoginInfo& login)
{
    CURL* easy = m_easy.get();
    const std::string user = login.GetLoginName();
    const std::string password = login.GetPassword();
    bool ok = SetOption(easy, CURLOPT_NOSIGNAL, 1L)
        && SetOption(easy, CURLOPT_PROTOCOLS_STR, "ftp")
        && SetOption(easy, CURLOPT_ERRORBUFFER, m_curlError)
        && SetOption(easy, CURLOPT_HEADERFUNCTION, &CCurlFtpTransport::OnHeader)
        && SetOption(easy, CURLOPT_HEADERDATA, static_cast<void*>(this))
        && SetOption(easy, CURLOPT_WRITEFUNCTION, &CCurlFtpTransport::OnWrite)
        && SetOption(easy, CURLOPT_WRITEDATA, static_cast<void*>(this))
        && SetOption(easy, CURLOPT_READFUNCTION, &CCurlFtpTransport::OnRead)
        && SetOption(easy, CURLOPT_READDATA, static_cast<void*>(this))
        // Absolute paths in every command: no CWD per file, and the server's working folder
        // never matters.
        && SetOption(easy, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD))
        && SetOption(easy, CURLOPT_PATH_AS_IS, 1L)
        && SetOption(easy, CURLOPT_TRANSFERTEXT, 0L)
        // Data connections go to the address the control connection uses, never to the one a
        // PASV reply names.
        && SetOption(easy, CURLOPT_FTP_SKIP_PASV_IP, 1L)
        && SetOption(easy, CURLOPT_FTP_USE_EPSV, 1L)
        && SetOption(easy, CURLOPT_FTPPORT, login.GetPassiveMode() == 0 ? "-" : nullptr)
        && SetOption(easy, CURLOPT_CONNECTTIMEOUT_MS, m_timeouts.connectMs)
        && SetOption(easy, CURLOPT_ACCEPTTIMEOUT_MS, m_timeouts.connectMs)
        && SetOption(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, m_timeouts.replySeconds)
        && SetOption(easy, CURLOPT_LOW_SPEED_LIMIT, 1L)
        && SetOption(easy, CURLOPT_LOW_SPEED_TIME, m_timeouts.stallSeconds)
        && SetOption(easy, CURLOPT_VERBOSE, m_trace ? 1L : 0L)
        && SetOption(easy, CURLOPT_DEBUGFUNCTION, m_trace ? &CCurlFtpTransport::OnDebug : nullptr)
        && SetOption(easy, CURLOPT_DEBUGDATA, static_cast<void*>(this));
    // Without a login name libcurl logs in as "anonymous", as the FTP convention has it.
    if (user.empty())
        ok = ok && SetOption(easy, CURLOPT_USERNAME, static_cast<const char*>(nullptr))
            && SetOption(easy, CURLOPT_PASSWORD, static_cast<const char*>(nullptr));
    else
        ok = ok && SetOption(easy, CURLOPT_USERNAME, user.c_str())
            && SetOption(easy, CURLOPT_PASSWORD, password.c_str());
    return ok;
}

bool CCurlFtpTransport::BeginOperation(const std::string& url, Sink sink)
{
    ResetFileState();
    m_replies.BeginOperation();
    m_curlError[0] = '\0';
    m_driveFailure.clear();
    m_done = false;
    m_result = CURLE_OK;
    m_sink = sink;
    m_started = false;
    m_collected.clear();

    CURL* easy = m_easy.get();
    const bool ok = SetOption(easy, CURLOPT_URL, url.c_str()) && SetOption(easy, CURLOPT_NOBODY, 0L)
        && SetOption(easy, CURLOPT_UPLOAD, 0L)
        && SetOption(easy, CURLOPT_QUOTE, static_cast<curl_slist*>(nullptr))
        && SetOption(easy, CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
    // The handle no longer points at the commands of the last request.
    m_quote.reset();
    return ok ? true : Fail("libcurl refused the settings of the FTP request");
}

bool CCurlFtpTransport::SetQuote(const std::vector<std::string>& commands)
{
    curl_slist* list = nullptr;
    for (const std::string& command : commands) {
        curl_slist* longer = curl_slist_append(list, command.c_str());
        if (!longer) {
            curl_slist_free_all(list);
            throw std::bad_alloc();
        }
        list = longer;
    }
    const bool ok = SetOption(m_easy.get(), CURLOPT_QUOTE, list);
    m_quote.reset(list);
    return ok ? true : Fail("libcurl refused the FTP commands");
}

bool CCurlFtpTransport::AddToMulti()
{
    if (curl_multi_add_handle(m_multi.get(), m_easy.get()) != CURLM_OK)
        return Fail("libcurl could not start the FTP request");
    m_inMulti = true;
    return true;
}

bool CCurlFtpTransport::RemoveFromMulti()
{
    if (!m_inMulti)
        return true;
    // A transfer still running is ended here, and libcurl closes its connection rather than
    // reuse it half-way.
    const CURLMcode code = curl_multi_remove_handle(m_multi.get(), m_easy.get());
    if (code != CURLM_OK) {
        m_driveFailure = curl_multi_strerror(code);
        return false;
    }
    m_inMulti = false;
    return true;
}

void CCurlFtpTransport::Drive(const std::function<bool()>& enough)
{
    while (!m_done) {
        int running = 0;
        CURLMcode code = curl_multi_perform(m_multi.get(), &running);
        if (code != CURLM_OK) {
            m_driveFailure = curl_multi_strerror(code);
            m_done = true;
            m_result = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy.get()) {
                m_done = true;
                m_result = message->data.result;
            }
        }
        if (m_done || enough() || m_paused)
            break;
        code = curl_multi_poll(m_multi.get(), nullptr, 0, WaitMs(), nullptr);
        if (code != CURLM_OK) {
            m_driveFailure = curl_multi_strerror(code);
            m_done = true;
            m_result = CURLE_FAILED_INIT;
        }
    }
}

int CCurlFtpTransport::WaitMs()
{
    // libcurl shortens a poll to its own next time-out, but between some steps of a request (the
    // reply to EPSV read, the data connection not yet begun) it has neither a socket to watch nor
    // a timer: nothing would wake the poll before its end, once a second per file at worst. It
    // names its sockets through the descriptor sets; while it names none it is driven again at
    // once, and after a few such rounds in short waits, so that a socket numbered beyond what a
    // descriptor set holds (left out of the sets as well) costs little processor time and never
    // a stall.
    long timeoutMs = -1;
    if (curl_multi_timeout(m_multi.get(), &timeoutMs) != CURLM_OK)
        timeoutMs = -1;
    fd_set readable;
    fd_set writable;
    fd_set failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    int highest = -1;
    if (curl_multi_fdset(m_multi.get(), &readable, &writable, &failed, &highest) != CURLM_OK)
        highest = -1;
    int longest = kLongestWaitMs;
    if (highest >= 0)
        m_idleRounds = 0;
    else if (m_idleRounds < kIdleRoundsAtOnce) {
        longest = 0;
        ++m_idleRounds;
    } else {
        longest = kIdleWaitMs;
    }
    const int wait = timeoutMs >= 0 && timeoutMs < longest ? int(timeoutMs) : longest;
    if (highest < 0 && wait > kIdleWaitMs)
        ++m_blindWaits;
    return wait;
}

bool CCurlFtpTransport::Resume()
{
    if (!m_paused)
        return true;
    m_paused = false;
    if (curl_easy_pause(m_easy.get(), CURLPAUSE_CONT) != CURLE_OK) {
        m_driveFailure = "libcurl could not resume the transfer";
        m_done = true;
        m_result = CURLE_FAILED_INIT;
        return false;
    }
    return true;
}

bool CCurlFtpTransport::RunToEnd()
{
    if (!AddToMulti())
        return false;
    Drive([] { return false; });
    if (!RemoveFromMulti() || m_result != CURLE_OK)
        return FailOperation();
    return true;
}

std::string CCurlFtpTransport::RootUrl() const
{
    return "ftp://" + m_host + ":" + std::to_string(m_port) + "/";
}

bool CCurlFtpTransport::RunCommand(const std::string& command, char expected)
{
    // "*" lets libcurl carry on after a refusal; the reply code decides here, and the
    // connection stays usable.
    if (!BeginOperation(RootUrl(), Sink::None) || !SetQuote({"*" + command})
        || !SetOption(m_easy.get(), CURLOPT_NOBODY, 1L))
        return false;
    if (!RunToEnd())
        return false;
    const std::vector<FtpReply>& replies = m_replies.GetReplies();
    if (replies.empty())
        return Fail("The FTP server did not answer");
    if (replies.back().code / 100 != expected - '0')
        return Fail(JoinReplyLines(replies.back(), " "));
    return true;
}

bool CCurlFtpTransport::Connect(const CFtpLoginInfo& login)
{
    Disconnect();
    m_useMlsd = false;
    m_listAll = true;
    m_currentFolder = "/";
    const std::string address = TrimAscii(login.GetHostAddress());
    if (address.empty())
        return Fail("No host address is given");
    std::string host;
    if (HasLineBreakOrNul(address) || !MakeUrlHost(address, host))
        return Fail("The host address is not a server name or address");
    long port = login.GetPort() == 0 ? 21 : login.GetPort();
    if (port < 1 || port > 65535)
        return Fail(StrFormat("The port %ld is outside 1 to 65535", port));
    if (HasLineBreakOrNul(login.GetLoginName()) || HasLineBreakOrNul(login.GetPassword()))
        return Fail("The login name or the password holds a line break or a NUL character");
    m_host = host;
    m_port = port;
    if (!ConfigureConnection(login))
        return Fail("libcurl refused the connection settings");

    // Connecting is a request that moves no data: log in, then ask for the features. FEAT may
    // be unknown to an old server; that only means LIST.
    if (!BeginOperation(RootUrl(), Sink::None) || !SetQuote({"*FEAT"})
        || !SetOption(m_easy.get(), CURLOPT_NOBODY, 1L))
        return false;
    if (!RunToEnd()) {
        // Nothing of a half-made connection is kept.
        Disconnect();
        return false;
    }
    m_useMlsd = FeaturesOfferMlsd(m_replies.GetReplies());
    char* entryPath = nullptr;
    if (curl_easy_getinfo(m_easy.get(), CURLINFO_FTP_ENTRY_PATH, &entryPath) == CURLE_OK
        && entryPath && *entryPath == '/' && !HasLineBreakOrNul(entryPath))
        m_currentFolder = ResolveFtpPath("/", entryPath);
    else
        m_currentFolder = "/";
    m_connected = true;
    return true;
}

void CCurlFtpTransport::Disconnect()
{
    RemoveFromMulti();
    ResetFileState();
    // The connection lives in the multi handle's cache; a fresh multi handle closes it, with
    // QUIT where the connection is still sound.
    m_multi.reset(curl_multi_init());
    if (!m_multi)
        throw std::bad_alloc();
    m_connected = false;
}

bool CCurlFtpTransport::GetCurrentDirectory(std::string& folder)
{
    if (!m_connected)
        return Fail("Not connected to an FTP server");
    folder = m_currentFolder;
    return true;
}

bool CCurlFtpTransport::SetCurrentDirectory(const std::string& folder)
{
    if (!RequireIdle() || !CheckName(folder))
        return false;
    const std::string path = ResolveFtpPath(m_currentFolder, folder);
    if (!RunCommand("CWD " + path, '2'))
        return false;
    m_currentFolder = path;
    return true;
}

bool CCurlFtpTransport::CreateDirectory(const std::string& folder)
{
    if (!RequireIdle() || !CheckName(folder))
        return false;
    return RunCommand("MKD " + ResolveFtpPath(m_currentFolder, folder), '2');
}

bool CCurlFtpTransport::RemoveDirectory(const std::string& folder)
{
    if (!RequireIdle() || !CheckName(folder))
        return false;
    return RunCommand("RMD " + ResolveFtpPath(m_currentFolder, folder), '2');
}

bool CCurlFtpTransport::RemoveFile(const std::string& path)
{
    if (!RequireIdle() || !CheckName(path))
        return false;
    return RunCommand("DELE " + ResolveFtpPath(m_currentFolder, path), '2');
}

bool CCurlFtpTransport::RenameFile(const std::string& from, const std::string& to)
{
    if (!RequireIdle() || !CheckName(from) || !CheckName(to))
        return false;
    return RunCommand("RNFR " + ResolveFtpPath(m_currentFolder, from), '3')
        && RunCommand("RNTO " + ResolveFtpPath(m_currentFolder, to), '2');
}

bool CCurlFtpTransport::ConfirmsFile(const std::string& path)
{
    if (!RequireIdle() || !CheckName(path))
        return false;
    return RunCommand("MDTM " + ResolveFtpPath(m_currentFolder, path), '2');
}

bool CCurlFtpTransport::ListFolder(const std::string& folder, FtpListing& listing)
{
    listing = FtpListing();
    if (!RequireIdle() || !CheckName(folder))
        return false;
    const std::string path = ResolveFtpPath(m_currentFolder, folder);
    if (!CollectListing(path)) {
        // Plain LIST leaves out the names that start with a dot on many servers (vsftpd among
        // them), so "-a" is asked for; a server that refuses the option is listed without it
        // from then on. A folder that cannot be entered is no refusal of the option.
        const std::vector<FtpReply>& replies = m_replies.GetReplies();
        if (m_useMlsd || !m_listAll || m_result == CURLE_QUOTE_ERROR || !m_driveFailure.empty()
            || replies.empty() || replies.back().code / 100 != 5)
            return false;
        m_listAll = false;
        if (!CollectListing(path))
            return false;
    }
    ParseFtpListing(m_collected, path, int64_t(Now()), listing);
    // "-a" also lists the folder itself and its parent; like the cdir and pdir facts of MLSD
    // they are no entries, and nothing was skipped.
    if (!m_useMlsd && m_listAll)
        std::erase_if(listing.dropped, [](const std::string& name) { return name == "." || name == ".."; });
    m_collected.clear();
    m_collected.shrink_to_fit();
    return true;
}

bool CCurlFtpTransport::CollectListing(const std::string& path)
{
    // The folder is entered first and listed without a path: LIST arguments are options or
    // patterns to many servers, and a name with blanks, "-" or "*" would be taken as one.
    const char* request = m_useMlsd ? "MLSD" : m_listAll ? "LIST -a" : "LIST";
    return BeginOperation(RootUrl(), Sink::Collect) && SetQuote({"CWD " + path})
        && SetOption(m_easy.get(), CURLOPT_CUSTOMREQUEST, request) && RunToEnd();
}

bool CCurlFtpTransport::OpenFile(const std::string& path, FtpFileMode mode)
{
    if (!RequireIdle() || !CheckName(path))
        return false;
    const std::string absolute = ResolveFtpPath(m_currentFolder, path);
    if (absolute == "/" || (!path.empty() && path.back() == '/'))
        return Fail("The remote path names a folder, not a file");
    if (!BeginOperation(RootUrl() + EscapeFtpUrlPath(absolute), Sink::Stream)
        || !SetOption(m_easy.get(), CURLOPT_UPLOAD, mode == FtpFileMode::Write ? 1L : 0L))
        return false;
    if (!AddToMulti())
        return false;
    m_fileMode = mode;
    // Open once the server has accepted the transfer and the data connection stands: the first
    // callback asks for or brings data, and is paused until the caller moves a block.
    Drive([this] { return m_started; });
    if (m_done && m_result != CURLE_OK) {
        RemoveFromMulti();
        ResetFileState();
        return FailOperation();
    }
    m_fileOpen = true;
    return true;
}

bool CCurlFtpTransport::ReadFile(void* buffer, size_t size, size_t& bytesRead)
{
    bytesRead = 0;
    if (!m_fileOpen || m_fileMode != FtpFileMode::Read)
        return Fail("No remote file is open for reading");
    if (size == 0)
        return true;
    m_wanted = size;
    while (Unread() < size && !m_done) {
        if (!Resume())
            break;
        Drive([this, size] { return Unread() >= size; });
    }
    if (m_done && m_result != CURLE_OK)
        return FailOperation();
    const size_t count = std::min(size, Unread());
    if (count) {
        std::memcpy(buffer, m_inbox.data() + m_inboxPos, count);
        m_inboxPos += count;
        // Drop what was handed out. Waiting until the inbox is empty is not enough: a remainder
        // that never comes out at zero would keep the whole file in memory.
        m_inbox.erase(0, m_inboxPos);
        m_inboxPos = 0;
    }
    bytesRead = count;
    return true;
}

bool CCurlFtpTransport::WriteFile(const void* data, size_t size)
{
    if (!m_fileOpen || m_fileMode != FtpFileMode::Write)
        return Fail("No remote file is open for writing");
    m_outData = static_cast<const char*>(data);
    m_outLeft = size;
    while (m_outLeft > 0 && !m_done) {
        if (!Resume())
            break;
        Drive([this] { return m_outLeft == 0; });
    }
    const size_t left = m_outLeft;
    m_outData = nullptr;
    m_outLeft = 0;
    if (m_done && m_result != CURLE_OK)
        return FailOperation();
    if (left > 0)
        return Fail("The FTP server ended the upload before it had every byte");
    return true;
}

bool CCurlFtpTransport::CloseFile()
{
    if (!m_fileOpen)
        return true;
    bool ok = true;
    if (m_fileMode == FtpFileMode::Write) {
        // The end of the data; the server's final reply decides, and libcurl fails the
        // transfer unless it confirms.
        m_finishing = true;
        if (Resume())
            Drive([] { return false; });
        ok = m_done && m_result == CURLE_OK;
    } else if (m_done) {
        ok = m_result == CURLE_OK;
    }
    if (!RemoveFromMulti())
        ok = false;
    ResetFileState();
    return ok ? true : FailOperation();
}

void CCurlFtpTransport::ResetFileState()
{
    m_fileOpen = false;
    m_sink = Sink::None;
    m_paused = false;
    m_finishing = false;
    m_inbox.clear();
    m_inbox.shrink_to_fit();
    m_inboxPos = 0;
    m_wanted = 0;
    m_outData = nullptr;
    m_outLeft = 0;
}

void CCurlFtpTransport::Trace(const char* prefix, const char* data, size_t size)
{
    std::string text(data, size);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    m_trace(prefix + text);
}

size_t CCurlFtpTransport::OnHeader(char* data, size_t size, size_t count, void* self)
{
    static_cast<CCurlFtpTransport*>(self)->m_replies.Take(std::string_view(data, size * count));
    return size * count;
}

size_t CCurlFtpTransport::OnWrite(char* data, size_t size, size_t count, void* self)
{
    auto* transport = static_cast<CCurlFtpTransport*>(self);
    const size_t bytes = size * count;
    switch (transport->m_sink) {
    case Sink::Collect:
        transport->m_collected.append(data, bytes);
        return bytes;
    case Sink::Stream:
        transport->m_started = true;
        if (transport->Unread() >= transport->m_wanted) {
            // libcurl keeps these bytes and offers them again after the pause.
            transport->m_paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        transport->m_inbox.append(data, bytes);
        return bytes;
    case Sink::None:
        break;
    }
    return bytes;
}

size_t CCurlFtpTransport::OnRead(char* buffer, size_t size, size_t count, void* self)
{
    auto* transport = static_cast<CCurlFtpTransport*>(self);
    if (transport->m_sink != Sink::Stream)
        return 0;
    transport->m_started = true;
    if (transport->m_outLeft > 0) {
        const size_t bytes = std::min(size * count, transport->m_outLeft);
        std::memcpy(buffer, transport->m_outData, bytes);
        transport->m_outData += bytes;
        transport->m_outLeft -= bytes;
        return bytes;
    }
    if (transport->m_finishing)
        return 0;
    transport->m_paused = true;
    return CURL_READFUNC_PAUSE;
}

int CCurlFtpTransport::OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* self)
{
    auto* transport = static_cast<CCurlFtpTransport*>(self);
    if (!transport->m_trace)
        return 0;
    switch (type) {
    case CURLINFO_TEXT:
        transport->Trace("* ", data, size);
        break;
    case CURLINFO_HEADER_IN:
        transport->Trace("< ", data, size);
        break;
    case CURLINFO_HEADER_OUT:
        // The one command that carries the password in clear.
        if (size >= 4 && EqualsNoCaseAscii(std::string_view(data, 4), "PASS"))
            transport->m_trace("> PASS ****");
        else
            transport->Trace("> ", data, size);
        break;
    default:
        break;
    }
    return 0;
}

} // namespace quillon
