/*
 * Converts values for display and storage: Unix times, dates, durations, digests, shortened
 * decimals and single characters of UTF-8 text. The duration functions split a number of seconds
 * with / and % and join the parts through Padded, and those taking a float first get the whole
 * seconds from NumberText::WholePart. The functions keep no state between calls, so their order
 * does not matter.
 */
#include "framework/common/UtilTools.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "framework/common/DecimalDigits.h"
#include "framework/common/NumberText.h"
#include "framework/common/WhiteSpace.h"
#include "platform/clock.h"
#include "platform/verify.h"

namespace {

std::string Padded(std::int64_t value, int width) {
    return NumberText::Padded(value, width);
}

// The number of UTF-8 bytes of the code point that starts with this byte.
std::size_t CodePointLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    // The top bits of the first byte tell the length: 0xC3 >> 5 is 6, so it starts a sequence of
    // two bytes.
    if ((lead >> 5) == 0x6) {
        return 2;
    }
    if ((lead >> 4) == 0xE) {
        return 3;
    }
    // A continuation byte or other invalid first byte counts as 1, so that GetIndex still moves
    // forward over malformed text.
    return (lead >> 3) == 0x1E ? 4 : 1;
}

}  // namespace

std::int64_t UtilTools::GetTimestamp(bool isMS) {
    const auto sinceEpoch = engine::WallClock::Now().time_since_epoch();
    // duration_cast drops the remainder, so 1999 ms counts as 1 s.
    return isMS ? std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count()
                : std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch).count();
}

DateTime UtilTools::ToDateTime(std::int64_t TimeStamp, bool toMilliseconds) {
    // The largest number of seconds that can be multiplied by 1000 below without overflowing,
    // which is undefined for signed integers.
    constexpr std::int64_t kMaxSeconds = std::numeric_limits<std::int64_t>::max() / 1000;
    if (!toMilliseconds && (TimeStamp > kMaxSeconds || TimeStamp < -kMaxSeconds)) {
        throw std::out_of_range("no local time for the Unix time " + std::to_string(TimeStamp) +
                                " s");
    }
    return DateTime::FromUnixMilliseconds(toMilliseconds ? TimeStamp : TimeStamp * 1000);
}

std::string UtilTools::ToTimeYYYYMMDD(const DateTime& dateTime) {
    return Padded(dateTime.year, 4) + "-" + Padded(dateTime.month, 2) + "-" +
           Padded(dateTime.day, 2);
}

std::string UtilTools::ToTime(const DateTime& dateTime) {
    return Padded(dateTime.month, 2) + "/" + Padded(dateTime.day, 2) + "/" +
           Padded(dateTime.year, 4) + " " + Padded(dateTime.hour, 2) + ":" +
           Padded(dateTime.minute, 2) + ":" + Padded(dateTime.second, 2);
}

std::optional<std::string> UtilTools::Md5(std::optional<std::string_view> value) {
    // Text of nothing but white space gives none as well, yet other text is hashed with its
    // surrounding white space included.
    if (IsNullOrEmpty(value)) {
        return std::nullopt;
    }
    std::string hex = engine::Md5Hex(*value);
    for (char& c : hex) {
        if (c >= 'a' && c <= 'f') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return hex;
}

// Computes no digest: it swaps the case of ASCII letters, keeps digits and drops other characters,
// so "aB-1" becomes "Ab1". Applied to the upper-case hex text from Md5, it gives the lower-case
// form.
std::optional<std::string> UtilTools::Md5ToLower(std::optional<std::string_view> value) {
    if (!value) {
        throw std::invalid_argument("Md5ToLower: no text given");
    }
    // Only zero-length text gives none here; a single blank passes this test and ends as an empty
    // string.
    if (value->empty()) {
        return std::nullopt;
    }
    std::string swapped;
    swapped.reserve(value->size());
    for (const char c : *value) {
        if (c >= 'a' && c <= 'z') {
            swapped += static_cast<char>(c - 'a' + 'A');
        } else if (c >= 'A' && c <= 'Z') {
            swapped += static_cast<char>(c - 'A' + 'a');
        } else if (c >= '0' && c <= '9') {
            swapped += c;
        }
    }
    return swapped;
}

bool UtilTools::IsNullOrEmpty(std::optional<std::string_view> value) {
    return !value || WhiteSpace::Trim(*value).empty();
}

std::string UtilTools::BaoliuLiangWei(float value) {
    // Cut on the float's own decimal digits, so 0.29 stays 0.29 instead of 0.28.
    return DecimalDigits::Shortest(value).TruncatedToDecimals(2).Plain();
}

float UtilTools::ToDotEnd(float temp, int num) {
    // Cuts decimal digits as text, as BaoliuLiangWei does, and parses the result back; text that
    // does not parse gives 0.
    const std::string cut = DecimalDigits::Shortest(temp).TruncatedToDecimals(num).Plain();
    return NumberText::ToFloat(cut).value_or(0.0f);
}

std::string UtilTools::ToSecond(std::int32_t value) {
    // Minutes do not roll over into hours: 125 splits into 2 and 5, and 3600 into 60 and 0.
    return Padded(value / 60, 2) + ":" + Padded(value % 60, 2);
}

std::string UtilTools::ToHMSecond(std::int32_t value) {
    return HoursMinutesSeconds(value, true);
}

std::string UtilTools::HoursMinutesSeconds(std::int32_t value, bool padHours) {
    const std::int32_t hours = value / 3600;
    // % and / apply from left to right: for 3725, hours is 1, the remainder 125 gives 2 minutes,
    // and 3725 % 60 gives 5 seconds.
    return Padded(hours, padHours ? 2 : 1) + ":" + Padded(value % 3600 / 60, 2) + ":" +
           Padded(value % 60, 2);
}

std::string UtilTools::ToMinSecMS(float value) {
    const std::int64_t whole = NumberText::WholePart(value);
    // The fraction is what remains after the whole seconds: 65.25 leaves 0.25, so the parts are 1,
    // 5 and 250.
    const long milliseconds = std::lround((value - static_cast<float>(whole)) * 1000.0f);
    return Padded(whole / 60, 2) + "'" + Padded(whole % 60, 2) + "\"" + Padded(milliseconds, 3);
}

std::string UtilTools::ToMinSec(float value) {
    const std::int64_t whole = NumberText::WholePart(value);
    return Padded(whole / 60, 2) + "'" + Padded(whole % 60, 2);
}

std::string UtilTools::GetIndex(std::string_view str, int index) {
    if (index < 0) {
        throw std::out_of_range("GetIndex: negative index " + std::to_string(index));
    }
    std::size_t position = 0;
    // The index counts code points, not bytes, so each step skips one whole UTF-8 sequence.
    for (int i = 0; i < index && position < str.size(); ++i) {
        position += CodePointLength(static_cast<unsigned char>(str[position]));
    }
    // An index at or past the end, which includes any index into an empty text, answers the text
    // "ERROR"; only a negative index throws.
    if (position >= str.size()) {
        return "ERROR";
    }
    const std::size_t length = CodePointLength(static_cast<unsigned char>(str[position]));
    // substr stops at the end of the text, so a sequence cut short there yields just the bytes
    // that are present.
    return std::string(str.substr(position, length));
}

engine::Vector3 UtilTools::WordToCanvasPos(const engine::Camera& camera,
                                           const engine::Vector3& world) {
    // The result is the camera's screen point itself, with no further conversion.
    return camera.WorldToScreenPoint(world);
}
