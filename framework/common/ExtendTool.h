#pragma once
// Helpers for the game code: short forms of very large amounts with a unit suffix ("1.25M",
// "3.4ab") and back, and a few angle and scene helpers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/common/Decimal.h"
#include "platform/math.h"
#include "platform/scene.h"
#include "platform/ui.h"

class ExtendTool {
  public:
    // Write the short form of coin into a text element (text unit set, three-band precision) or an
    // input field (lower-case set, fixNum decimals); an absent element is a
    // MissingReferenceError. Every short form throws std::invalid_argument for a negative fixNum.
    static void FormatCoin(const engine::Ref<engine::Text>& text, const Decimal& coin, int fixNum,
                           std::optional<std::string_view> ConnectStr = std::nullopt,
                           int forward = 0);
    static void FormatCoin(const engine::Ref<engine::InputField>& text, const Decimal& coin,
                           int fixNum, std::optional<std::string_view> ConnectStr = std::nullopt,
                           int forward = 0);
    // Writes the whole part of distance and "m"; fixNum has no effect. Throws as
    // FormatDistanceText.
    static void FormatDistance(const engine::Ref<engine::Text>& text, float distance,
                               int fixNum = 0);

    // The short form in the lower-case unit set ("1.5k", "2.00ab"), `fixNum` decimals.
    static std::string GetFormatCoin(const Decimal& coin, int fixNum);
    // The short form in the upper-case unit set with one decimal ("2.5AA").
    static std::string GetFormatCoinDaXie(const Decimal& coin);
    // The short form in the text unit set with the precision a text element uses: fixNum + 1
    // decimals below 10, fixNum below 100, one decimal above; ConnectStr joined in front
    // (forward 0) or behind.
    static std::string FormatCoinText(const Decimal& coin, int fixNum,
                                      std::optional<std::string_view> ConnectStr, int forward);
    // As the input-field form: lower-case set, always fixNum decimals, ConnectStr joined.
    static std::string FormatCoinInput(const Decimal& coin, int fixNum,
                                       std::optional<std::string_view> ConnectStr, int forward);

    // The amount a text with a lower-case unit stands for ("1.5m" is 1500000); throws
    // std::invalid_argument when the part before the unit is not a number and
    // std::overflow_error when the amount is too large for a decimal.
    static Decimal FormatUnitToNumber(std::string_view value);
    // The number part of a text with a text-set unit, unscaled ("2.5K" is 2.5); throws as above.
    static float FormatUnitToFolat(std::string_view value);
    // The number shown in front of the unit for an amount (value ÷ its unit).
    static float FormatUnitToFolat(const Decimal& value);
    // The 32-bit integer the text spells, or 0.
    static std::int32_t FormatUnitToInit(std::string_view value);
    // The text-set unit the text ends with, or "".
    static std::string GetUnit(std::string_view value);
    // Rounded half away from zero to a whole number.
    static Decimal ClearDot(const Decimal& coin);
    // The whole part of a distance (cut toward zero) and "m"; NaN and distances outside 64-bit
    // integers throw as NumberText::WholePart.
    static std::string FormatDistanceText(float distance);
    // "mm:ss", each at least two digits.
    static std::string SecondTOMinAndSec(std::int32_t second);

    // The object and every descendant, hidden ones included, get the layer.
    static void ChangeLayer(engine::GameObject& obj, int Layer);
    static void CheckToResetScreenSolution(bool be);

    // Euler angles in degrees (applied z, then x, then y) turn the forward axis to this unit
    // direction; the zero vector when it is shorter than 0.00001.
    static engine::Vector3 AngleToForward(const engine::Vector3& Angle);
    // The Euler angles, each in [0, 360), of the rotation looking along Forward with +y up;
    // Forward itself when it is the zero vector.
    static engine::Vector3 ForwardToAngle(const engine::Vector3& Forward);
    static engine::Vector3 AngleBetween180(engine::Vector3 vAngle);
    static engine::Vector3 AngleTo360(engine::Vector3 vAngle);
    static engine::Vector3 ForwardRotateAngle(const engine::Vector3& vCurDir, float dgree,
                                              const engine::Vector3& Axis);

    // A value copy that shares nothing with its source.
    template <class T>
    requires std::copy_constructible<T>
    static T DeepCopyByBin(const T& obj) { return T(obj); }
    template <class T>
    static engine::Ref<T> AddMissingComponent(engine::GameObject& go) {
        return go.GetOrAddComponent<T>();
    }
};
