#pragma once
// Keeps stored passwords unreadable to anyone but the user: values are sealed with a random
// per-user key (libsodium secretbox) kept in a 0600 file in the config folder. The stored form is
// a fixed prefix followed by base64, which holds no quote, angle bracket or ampersand, so it is
// safe in the NODE mark-up and in SQL texts.

#include <string>
#include <string_view>

namespace quillon {

// TRUE when a stored value is in the protected form (carries the prefix).
bool IsProtectedSecret(std::string_view stored);

// Seals plain into its protected form; FALSE with an error text when no key can be had.
bool ProtectSecret(const std::string& plain, std::string& stored, std::string& error);

// Opens a stored value. A value without the prefix is an old plain value and comes back as it
// stands. A prefixed value that cannot be opened (another user's, a lost key, damage) gives FALSE,
// an empty plain text and an error text: it is never used as the password.
bool UnprotectSecret(const std::string& stored, std::string& plain, std::string& error);

} // namespace quillon
