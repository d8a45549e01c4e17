/*
 * Holds the remote path helpers. HasLineBreakOrNul scans for CR, LF or NUL. ResolveFtpPath joins a
 * path to the current folder and folds its segments into an absolute path. EscapeFtpUrlPath
 * expects an absolute path, such as the resolver returns, and escapes it segment by segment
 * through libcurl.
 */
#include "engine/ftp/FtpPaths.h"

#include <curl/curl.h>

#include <memory>
#include <new>
#include <vector>

namespace quillon {

bool HasLineBreakOrNul(std::string_view text)
{
    // The explicit length of 3 keeps the NUL inside the view; a bare "\r\n\0" literal would end at
    // the NUL and only CR and LF would be searched.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string ResolveFtpPath(const std::string& current, const std::string& path)
{
    std::string joined;
    if (!path.empty() && path[0] == '/')
        joined = path;
    else
        joined = (current.empty() ? std::string("/") : current) + "/" + path;

    // Segments are collected on a stack. With current "/x" and path "../y", the joined text
    // "/x/../y" pushes x, pops it for "..", then pushes y, giving "/y".
    std::vector<std::string> segments;
    size_t start = 0;
    while (start <= joined.size()) {
        size_t stop = joined.find('/', start);
        if (stop == std::string::npos)
            stop = joined.size();
        const std::string segment = joined.substr(start, stop - start);
        start = stop + 1;
        if (segment.empty() || segment == ".")
            continue;
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
            continue;
        }
        segments.push_back(segment);
    }
    std::string result;
    for (const std::string& segment : segments)
        result += "/" + segment;
    return result.empty() ? "/" : result;
}

std::string EscapeFtpUrlPath(const std::string& absolutePath)
{
    std::string out = "%2F";
    // The leading "/" is already stood for by "%2F", so it is skipped.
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
            // A null result from curl_easy_escape is reported as an allocation failure.
            if (!escaped)
                throw std::bad_alloc();
            out += escaped.get();
        }
        // For "/a/", the segment "a" is followed by "/", and the loop ends at the end of the text,
        // so the result is "%2Fa/" with the final slash kept.
        if (!last)
            out += '/';
        start = stop + 1;
    }
    return out;
}

} // namespace quillon
