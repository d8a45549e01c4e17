#pragma once
// Parts of SQL text and the date form of the database. Every value from outside reaches a
// statement through SqlQuote or as an integer, never as raw text.

#include <ctime>
#include <string>

// "'" + text with every "'" doubled + "'"; an empty text gives "''".
std::string SqlQuote(const std::string& text);
// The value in decimal, for WHERE conditions.
std::string IntToText(int value);

// The local time as "%m/%d/%Y %H:%M:%S", without quotes. Built from the broken-down time, never
// through the process locale (the GUI sets one), so the file reads the same under every locale.
// Empty when the time cannot be broken down.
std::string FormatSqlTime(time_t when);
// Reads a date written by FormatSqlTime back as the local calendar time of its parts (daylight
// saving decided by the C library). A text that is no such date gives 0.
time_t ParseSqlTime(const std::string& text);

// The local time through a pattern of %m, %d, %Y, %H, %M, %S, %w and %% (digits only, so no locale
// is involved); any other character is copied. Empty when the time cannot be broken down.
std::string FormatLocalTime(time_t when, const char* pattern);
