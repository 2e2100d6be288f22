#pragma once
// Clock readings, digests, time-span texts and small conversions.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/common/DateTime.h"
#include "platform/math.h"
#include "platform/scene.h"
#include "platform/scene/camera.h"

class UtilTools {
  public:
    // UTC now since 1970-01-01, in whole seconds or (isMS) whole milliseconds, truncated.
    static std::int64_t GetTimestamp(bool isMS = false);
    // The local date and time of a Unix time in milliseconds (toMilliseconds) or seconds;
    // std::out_of_range for a time the calendar cannot hold.
    static DateTime ToDateTime(std::int64_t TimeStamp, bool toMilliseconds = true);
    // "yyyy-MM-dd".
    static std::string ToTimeYYYYMMDD(const DateTime& dateTime);
    // "MM/dd/yyyy HH:mm:ss".
    static std::string ToTime(const DateTime& dateTime);

    // None for none or a blank text, else the MD5 of its UTF-8 bytes as 32 upper-case hex digits.
    static std::optional<std::string> Md5(std::optional<std::string_view> value);
    // Swaps the case of ASCII letters, keeps digits and drops everything else (upper-case digest
    // to lower case); none for an empty text; std::invalid_argument for none.
    static std::optional<std::string> Md5ToLower(std::optional<std::string_view> value);
    // None, empty or only white space (WhiteSpace, Unicode spaces included).
    static bool IsNullOrEmpty(std::optional<std::string_view> value);

    // Cut toward zero to two decimals, as the float's shortest text ("1.25", "2.5", "3").
    static std::string BaoliuLiangWei(float value);
    // Cut toward zero to num decimals.
    static float ToDotEnd(float temp, int num);

    // "mm:ss".
    static std::string ToSecond(std::int32_t value);
    // "hh:mm:ss".
    static std::string ToHMSecond(std::int32_t value);
    // Minutes (two digits at least), "'", seconds (two digits), '"', milliseconds (three).
    // NaN throws std::invalid_argument, seconds outside 64-bit integers std::out_of_range (as
    // NumberText::WholePart), here and in ToMinSec.
    static std::string ToMinSecMS(float value);
    // Minutes (two digits at least), "'", seconds (two digits).
    static std::string ToMinSec(float value);

    // The character (UTF-8 code point) at index, or "ERROR" at or past the end;
    // std::out_of_range for a negative index.
    static std::string GetIndex(std::string_view str, int index);

    // Sets every element to none; an absent array is ignored.
    template <class T>
    static void SetNull(std::vector<engine::Ref<T>>* objects) {
        if (objects != nullptr) {
            for (auto& object : *objects) {
                object.Reset();
            }
        }
    }

    // The screen position of a world point as the camera sees it.
    static engine::Vector3 WordToCanvasPos(const engine::Camera& camera,
                                           const engine::Vector3& world);

    template <class T>
    static engine::Ref<T> GetOrAddComponent(engine::GameObject& go) {
        return go.GetOrAddComponent<T>();
    }

  protected:
    // Whole seconds split into hours, minutes and seconds; hours padded to two digits or not.
    static std::string HoursMinutesSeconds(std::int32_t value, bool padHours);
};
