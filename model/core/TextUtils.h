#pragma once
// Free text functions shared by the whole system. Texts are UTF-8 bytes; positions count bytes.

#include <cstddef>
#include <cstdint>
#include <string>

// A copy without white space at both ends.
std::string TrimCopy(const std::string& text);
// The part before the first delimiter of the set; text keeps what follows it. With no delimiter
// the whole text is returned and text is emptied.
std::string SplitAtFirstOf(std::string& text, const std::string& delimiters);
// Repeats SplitAtFirstOf until a non-empty part comes or text is empty.
std::string GetNextNonEmptyPart(std::string& text, const std::string& delimiters);
// The same two read text from pos on and move pos past the delimiter instead (to the end of the
// text when there is none). A loop over a long text must use these: the forms above erase the
// front of the text each time, which costs time in the square of its length.
std::string SplitAtFirstOf(const std::string& text, size_t& pos, const std::string& delimiters);
std::string GetNextNonEmptyPart(const std::string& text, size_t& pos,
    const std::string& delimiters);
// TRUE when every character of text is in the set (TRUE for an empty text).
bool ConsistsOf(const std::string& text, const std::string& characters);

std::string FormatInt(int value);
std::string FormatInt64(int64_t value);
std::string FormatThousands64(uint64_t value);
// Inserts "," 3, 7, 11 and 15 characters before the end, as far as the text is long enough.
std::string GroupThousands(const std::string& digits);
// Removes one final "\" or "/".
std::string StripTrailingSlash(const std::string& text);
// The current local time as "_YYYY_MM_DD_hh_mm_ss".
std::string GetTimeStampSuffix();
// Decodes hexadecimal byte pairs (separators " -:,./" CR LF ignored) into at most length bytes;
// returns the number of bytes written.
size_t HexToBytes(const std::string& text, unsigned char* buffer, size_t length);
// A new GUID in registry text form with braces.
std::string CreateGuidString();
