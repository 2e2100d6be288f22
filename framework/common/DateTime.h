#pragma once
// A local calendar date and time, as the C library's time-zone data gives it.

#include <cstdint>
#include <string>

struct DateTime {
    int year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    // The zone's offset from UTC at that moment, in seconds (east positive).
    std::int32_t utcOffsetSeconds = 0;

    // The local date and time of a Unix time in milliseconds.
    static DateTime FromUnixMilliseconds(std::int64_t milliseconds);

    friend bool operator==(const DateTime&, const DateTime&) = default;
};
