#pragma once
// Calendar times written as "YYYY-MM-DD HH:MM:SS" UTC, for tables of expected times.

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>

inline int64_t UtcSeconds(const char* text)
{
    struct tm fields {};
    const char* end = strptime(text, "%Y-%m-%d %H:%M:%S", &fields);
    if (!end || *end)
        ADD_FAILURE() << "not a time: " << text;
    return int64_t(timegm(&fields));
}
