#include "engine/ftp/FtpPaths.h"

#include <curl/curl.h>

#include <memory>
#include <new>

namespace quillon {

bool HasLineBreakOrNul(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string ResolveFtpPath(const std::string& current, const std::string& path)
{
    std::string joined;
    if (!path.empty() && path[0] == '/')
        joined = path;
    else
        joined = (current.empty() ? std::string("/") : current) + "/" + path;
    if (joined.empty() || joined[0] != '/')
        joined.insert(joined.begin(), '/');

    std::string result;
    result.reserve(joined.size());
    for (char c : joined) {
        if (c == '/' && !result.empty() && result.back() == '/')
            continue;
        result.push_back(c);
    }
    if (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

std::string EscapeFtpUrlPath(const std::string& absolutePath)
{
    std::string out = "%2F";
    size_t start = absolutePath.empty() || absolutePath[0] != '/' ? 0 : 1;
    while (start < absolutePath.size()) {
        size_t stop = absolutePath.find('/', start);
        const bool last = stop == std::string::npos;
        if (last)
            stop = absolutePath.size();
        const std::string segment = absolutePath.substr(start, stop - start);
        if (!segment.empty()) {
            std::unique_ptr<char, decltype(&curl_free)> escaped(
                curl_easy_escape(nullptr, segment.data(), int(segment.size())), &curl_free);
            if (!escaped)
                throw std::bad_alloc();
            out += escaped.get();
        }
        if (!last)
            out += '/';
        start = stop + 1;
    }
    return out;
}

} // namespace quillon
