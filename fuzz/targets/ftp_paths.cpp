// Remote paths: a path resolved against the current folder is absolute, without empty, "." or
// ".." segments and settled (resolving it again changes nothing); the URL path of a remote path
// holds only URL-safe bytes and unescapes to the path itself; the line-break check sees every
// CR, LF and NUL.
//
// Input: the current folder up to the first LF, then the path.

#include "FuzzSupport.h"
#include "engine/ftp/FtpPaths.h"

#include <curl/curl.h>

#include <memory>

using quillon::fuzz::Printable;

namespace {

template <class Detail> void CheckResolved(const std::string& resolved, const Detail& detail)
{
    FUZZ_CHECK(!resolved.empty() && resolved[0] == '/', detail());
    FUZZ_CHECK(resolved == "/" || resolved.back() != '/', detail());
    FUZZ_CHECK(resolved.find("//") == std::string::npos, detail());
    const std::string ended = resolved + "/";
    FUZZ_CHECK(ended.find("/./") == std::string::npos && ended.find("/../") == std::string::npos,
        detail());
    FUZZ_CHECK(quillon::ResolveFtpPath("/", resolved) == resolved, detail());
    FUZZ_CHECK(quillon::ResolveFtpPath("/elsewhere", resolved) == resolved, detail());
}

bool IsUrlSafe(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
        || c == '.' || c == '_' || c == '~' || c == '%' || c == '/';
}

void CheckEscaped(const std::string& path)
{
    const std::string url = quillon::EscapeFtpUrlPath(path);
    const auto detail = [&] { return "path: " + Printable(path) + "\nurl: " + Printable(url); };
    FUZZ_CHECK(url.rfind("%2F", 0) == 0, detail());
    for (const char c : url)
        FUZZ_CHECK(IsUrlSafe(c), detail());
    int length = 0;
    std::unique_ptr<char, decltype(&curl_free)> plain(
        curl_easy_unescape(nullptr, url.data(), int(url.size()), &length), &curl_free);
    FUZZ_CHECK(plain != nullptr, detail());
    const std::string expected = path.empty() || path[0] != '/' ? "/" + path : path;
    FUZZ_CHECK(std::string(plain.get(), size_t(length)) == expected, detail());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = quillon::fuzz::AsText(data, size);
    const size_t newline = text.find('\n');
    const std::string current = quillon::ResolveFtpPath("/", text.substr(0, newline));
    const std::string path
        = newline == std::string::npos ? std::string() : text.substr(newline + 1);

    const bool breaks = path.find('\r') != std::string::npos || path.find('\n') != std::string::npos
        || path.find('\0') != std::string::npos;
    FUZZ_CHECK(quillon::HasLineBreakOrNul(path) == breaks, Printable(path));

    const std::string resolved = quillon::ResolveFtpPath(current, path);
    const auto detail = [&] {
        return "current: " + Printable(current) + "\npath: " + Printable(path)
            + "\nresolved: " + Printable(resolved);
    };
    CheckResolved(current, detail);
    CheckResolved(resolved, detail);
    CheckEscaped(resolved);
    CheckEscaped(path);
    return 0;
}
