/*
 * Turns amounts into short texts with a unit suffix, reads such texts back, and converts between
 * Euler angles and direction vectors. The short forms go through ShortForm, which takes its unit
 * from the kUnits table; its callers differ in the name set and in the rule for decimals. Reading
 * back uses two name sets: FormatUnitToNumber matches the lower-case names and scales the result,
 * while GetUnit and the text overload of FormatUnitToFolat match the text set and do not scale.
 * ForwardRotateAngle chains the two angle conversions.
 */
#include "framework/common/ExtendTool.h"

#include <array>
#include <cmath>
#include <stdexcept>

#include <glm/gtc/quaternion.hpp>

#include "framework/common/NumberText.h"
#include "framework/common/StringUtil.h"
#include "framework/common/UtilTools.h"

namespace {

// The unit scales, largest first: 10^26 (the ninth step is a hundredfold, not a thousandfold),
// then 10^24 down to 10^3.
struct Unit {
    int power;
    const char* text;
    const char* lower;
    const char* upper;
};
// The order matters: UnitFor returns the first entry the amount reaches, so a smaller scale placed
// earlier would hide the larger ones.
constexpr std::array<Unit, 9> kUnits{{
    {26, "ee", "ae", "AE"},
    {24, "dd", "ad", "AD"},
    {21, "cc", "ac", "AC"},
    {18, "bb", "ab", "AB"},
    {15, "aa", "aa", "AA"},
    {12, "T", "t", "T"},
    {9, "B", "b", "B"},
    {6, "M", "m", "M"},
    {3, "K", "k", "K"},
}};

enum class UnitSet { Text, Lower, Upper };

const char* NameIn(const Unit& unit, UnitSet set) {
    switch (set) {
        case UnitSet::Text:
            return unit.text;
        case UnitSet::Lower:
            return unit.lower;
        case UnitSet::Upper:
            return unit.upper;
    }
    return unit.text;
}

const Decimal& Scale(const Unit& unit) {
    // Built once, on the first call, in the same order as kUnits so that one index serves both
    // arrays.
    static const std::array<Decimal, kUnits.size()> scales = [] {
        std::array<Decimal, kUnits.size()> values;
        for (std::size_t i = 0; i < kUnits.size(); ++i) {
            values[i] = Decimal::Pow10(kUnits[i].power);
        }
        return values;
    }();
    // The index is the distance from the start of the table, so unit must refer to an element of
    // kUnits itself and not to a copy.
    return scales[static_cast<std::size_t>(&unit - kUnits.data())];
}

// The largest unit the amount reaches, or nullptr below one thousand.
const Unit* UnitFor(const Decimal& amount) {
    for (const Unit& unit : kUnits) {
        if (amount >= Scale(unit)) {
            return &unit;
        }
    }
    return nullptr;
}

// decimalsFor picks the decimals from the number shown.
template <class DecimalsFor>
std::string ShortForm(const Decimal& amount, UnitSet set, DecimalsFor decimalsFor) {
    const Unit* unit = UnitFor(amount);
    // Below one thousand decimalsFor is not consulted, and the text gets neither decimals nor a
    // suffix.
    if (unit == nullptr) {
        return amount.ToFixed(0);
    }
    // decimalsFor receives the scaled number: for 2500000 it sees 2.5, not the full amount.
    const Decimal shown = amount / Scale(*unit);
    return shown.ToFixed(decimalsFor(shown)) + NameIn(*unit, set);
}

// Called before the amount is looked at, so a negative fixNum throws even for amounts below one
// thousand, which show no decimals.
void CheckDecimals(int fixNum) {
    if (fixNum < 0) {
        throw std::invalid_argument("fixNum " + std::to_string(fixNum) + " is negative");
    }
}

// Without a connect text the short form is returned as it is; forward 0 puts the text in front and
// every other value puts it behind.
std::string Joined(std::string shortForm, std::optional<std::string_view> connect, int forward) {
    if (!connect) {
        return shortForm;
    }
    return forward == 0 ? std::string(*connect) + shortForm : shortForm + std::string(*connect);
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

float ParseFloatOrThrow(std::string_view number, std::string_view whole) {
    if (auto value = NumberText::ToFloat(number)) {
        return *value;
    }
    throw std::invalid_argument("'" + std::string(whole) + "' is not a number with a unit");
}

}  // namespace

void ExtendTool::FormatCoin(const engine::Ref<engine::Text>& text, const Decimal& coin, int fixNum,
                            std::optional<std::string_view> ConnectStr, int forward) {
    // The reference is resolved before the text is built, so an absent element is reported ahead
    // of a negative fixNum.
    engine::Text& element = *text;
    element.SetText(FormatCoinText(coin, fixNum, ConnectStr, forward));
}

void ExtendTool::FormatCoin(const engine::Ref<engine::InputField>& text, const Decimal& coin,
                            int fixNum, std::optional<std::string_view> ConnectStr, int forward) {
    engine::InputField& field = *text;
    field.SetText(FormatCoinInput(coin, fixNum, ConnectStr, forward));
}

void ExtendTool::FormatDistance(const engine::Ref<engine::Text>& text, float distance,
                                int /*fixNum*/) {
    engine::Text& element = *text;
    element.SetText(FormatDistanceText(distance));
}

std::string ExtendTool::GetFormatCoin(const Decimal& coin, int fixNum) {
    CheckDecimals(fixNum);
    return ShortForm(coin, UnitSet::Lower, [fixNum](const Decimal&) { return fixNum; });
}

std::string ExtendTool::GetFormatCoinDaXie(const Decimal& coin) {
    return ShortForm(coin, UnitSet::Upper, [](const Decimal&) { return 1; });
}

std::string ExtendTool::FormatCoinText(const Decimal& coin, int fixNum,
                                       std::optional<std::string_view> ConnectStr, int forward) {
    CheckDecimals(fixNum);
    // With fixNum 1, 1234 is shown as 1.23K (two decimals), 12345 as 12.3K (one) and 123456 as
    // 123.5K (one, whatever fixNum is).
    const std::string shortForm = ShortForm(coin, UnitSet::Text, [fixNum](const Decimal& shown) {
        if (shown < Decimal(10)) {
            return fixNum + 1;
        }
        return shown < Decimal(100) ? fixNum : 1;
    });
    return Joined(shortForm, ConnectStr, forward);
}

std::string ExtendTool::FormatCoinInput(const Decimal& coin, int fixNum,
                                        std::optional<std::string_view> ConnectStr, int forward) {
    return Joined(GetFormatCoin(coin, fixNum), ConnectStr, forward);
}

Decimal ExtendTool::FormatUnitToNumber(std::string_view value) {
    // Two-letter names come before one-letter ones in the table, so the longest match wins.
    const Unit* matched = nullptr;
    // "3ab" ends with both "ab" and "b"; "ab" is met first and the shorter "b" cannot replace it,
    // so the number part is "3". Matching is case-sensitive.
    for (const Unit& unit : kUnits) {
        if (EndsWith(value, unit.lower) &&
            (matched == nullptr ||
             std::string_view(unit.lower).size() > std::string_view(matched->lower).size())) {
            matched = &unit;
        }
    }
    std::string_view number = value;
    if (matched != nullptr) {
        number.remove_suffix(std::string_view(matched->lower).size());
    }
    Decimal parsed;
    // Only invalid_argument is replaced, so that the message quotes the whole text including its
    // unit; other exceptions pass through unchanged.
    try {
        parsed = Decimal::Parse(number);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("'" + std::string(value) + "' is not a number with a unit");
    }
    return matched == nullptr ? parsed : parsed * Scale(*matched);
}

float ExtendTool::FormatUnitToFolat(std::string_view value) {
    std::string_view number = value;
    // The units differ in case as well as length, so "2bb" cannot be taken for a "B" text and the
    // order of the tests does not matter.
    if (EndsWith(value, "K") || EndsWith(value, "M") || EndsWith(value, "B") ||
        EndsWith(value, "T")) {
        number.remove_suffix(1);
    } else if (EndsWith(value, "aa") || EndsWith(value, "bb") || EndsWith(value, "cc") ||
               EndsWith(value, "dd") || EndsWith(value, "ee")) {
        number.remove_suffix(2);
    }
    return ParseFloatOrThrow(number, value);
}

float ExtendTool::FormatUnitToFolat(const Decimal& value) {
    // 1500 gives 1.5 and 999 stays 999, since it reaches no unit.
    const Unit* unit = UnitFor(value);
    return unit == nullptr ? value.ToFloat() : (value / Scale(*unit)).ToFloat();
}

std::int32_t ExtendTool::FormatUnitToInit(std::string_view value) {
    return StringUtil::ToInt(value);
}

std::string ExtendTool::GetUnit(std::string_view value) {
    for (const char* name : {"K", "M", "B", "T", "aa", "bb", "cc", "dd", "ee"}) {
        if (EndsWith(value, name)) {
            return name;
        }
    }
    return {};
}

Decimal ExtendTool::ClearDot(const Decimal& coin) {
    return coin.Round(0);
}

std::string ExtendTool::FormatDistanceText(float distance) {
    return std::to_string(NumberText::WholePart(distance)) + "m";
}

std::string ExtendTool::SecondTOMinAndSec(std::int32_t second) {
    return UtilTools::ToSecond(second);
}

void ExtendTool::ChangeLayer(engine::GameObject& obj, int Layer) {
    obj.SetLayer(Layer);
    // Each child repeats the same step for its own children, so the recursion goes as deep as the
    // object tree.
    for (const auto& child : obj.children()) {
        ChangeLayer(*child, Layer);
    }
}

void ExtendTool::CheckToResetScreenSolution(bool /*be*/) {}

engine::Vector3 ExtendTool::AngleToForward(const engine::Vector3& Angle) {
    const engine::Vector3 direction = engine::EulerToQuaternion(Angle) * engine::Vector3(0, 0, 1);
    const float length = glm::length(direction);
    // The length check keeps the division away from a zero or nearly zero length.
    return length > 0.00001f ? direction / length : engine::Vector3(0, 0, 0);
}

engine::Vector3 ExtendTool::ForwardToAngle(const engine::Vector3& Forward) {
    // The squared length is compared, so this catches vectors shorter than about 0.00001 before
    // normalize would divide by their length.
    if (glm::dot(Forward, Forward) < 1e-10f) {
        return Forward;
    }
    return engine::QuaternionToEuler(
        glm::quatLookAtLH(glm::normalize(Forward), engine::Vector3(0, 1, 0)));
}

// Takes off one full turn at most: 270 becomes -90, 180 stays, and 600 becomes 240. Angles from 0
// to 360 therefore end above -180 and at most at 180.
engine::Vector3 ExtendTool::AngleBetween180(engine::Vector3 vAngle) {
    for (int i = 0; i < 3; ++i) {
        if (vAngle[i] > 180) {
            vAngle[i] -= 360;
        }
    }
    return vAngle;
}

// Adds one full turn at most: -90 becomes 270, while -400 becomes -40 and values of 360 or more
// stay as they are.
engine::Vector3 ExtendTool::AngleTo360(engine::Vector3 vAngle) {
    for (int i = 0; i < 3; ++i) {
        if (vAngle[i] < 0) {
            vAngle[i] += 360;
        }
    }
    return vAngle;
}

engine::Vector3 ExtendTool::ForwardRotateAngle(const engine::Vector3& vCurDir, float dgree,
                                               const engine::Vector3& Axis) {
    const float length = glm::length(Axis);
    // A zero axis adds nothing to the angles instead of dividing by zero.
    const engine::Vector3 unitAxis = length < 0.00001f ? engine::Vector3(0, 0, 0) : Axis / length;
    // The turn is added to the Euler angles component by component, not applied as a rotation
    // about Axis. With Axis (0, 2, 0) and dgree 90 the unit axis is (0, 1, 0), so only the y angle
    // grows, by 90.
    return AngleToForward(ForwardToAngle(vCurDir) + unitAxis * dgree);
}
