#pragma once

#include <string>

namespace quillon {

// A new random GUID in registry form: braces, upper-case hexadecimal, 38 characters.
std::string NewGuidString();

} // namespace quillon
