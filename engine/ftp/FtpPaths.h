#pragma once
// Remote path texts: the check that keeps commands off the control connection, absolute paths,
// and the path part of the URLs handed to libcurl.

#include <string>
#include <string_view>

namespace quillon {

// TRUE when the text holds CR, LF or NUL. Such a text would end the command it is sent in and
// start another one of the server's choosing, so it never reaches a URL or a command.
bool HasLineBreakOrNul(std::string_view text);

// The path as an absolute path: a path without a leading "/" is taken below current (itself
// absolute); empty and "." segments go, ".." takes the segment before it away (never above "/"),
// and no "/" ends the result except "/" itself.
std::string ResolveFtpPath(const std::string& current, const std::string& path);

// The URL path for an absolute remote path: "%2F" (so libcurl starts at the server's top folder,
// whatever the user's home) and each segment escaped on its own, so blanks, "#", "%", "?" and
// UTF-8 reach the server as they are. A final "/" is kept. "/a b/c" gives "%2Fa%20b/c".
std::string EscapeFtpUrlPath(const std::string& absolutePath);

} // namespace quillon
