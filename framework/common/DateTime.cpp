/*
 * Splits a Unix time into whole seconds and 0 to 999 milliseconds, then has localtime_r break the
 * seconds into local fields, throwing if it can't.
 */
#include "framework/common/DateTime.h"

#include <ctime>
#include <stdexcept>

DateTime DateTime::FromUnixMilliseconds(std::int64_t milliseconds) {
    std::int64_t seconds = milliseconds / 1000;
    std::int64_t rest = milliseconds % 1000;
    // Division cuts toward zero, so times before 1970 borrow a second: -1 becomes second -1 and
    // 999 milliseconds.
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) {
        throw std::out_of_range("no local time for the Unix time " + std::to_string(seconds));
    }
    DateTime result;
    // The C library counts years from 1900 and months from 0.
    result.year = local.tm_year + 1900;
    result.month = local.tm_mon + 1;
    result.day = local.tm_mday;
    result.hour = local.tm_hour;
    result.minute = local.tm_min;
    result.second = local.tm_sec;
    result.millisecond = static_cast<int>(rest);
    result.utcOffsetSeconds = static_cast<std::int32_t>(local.tm_gmtoff);
    return result;
}
