/*
 * Covers Decimal first, because the amount helpers build on its exact digits, rounding and
 * overflow errors. The amount tests then go from number to short text with a unit and back, and
 * the last ones check angle conversion, layer changes through a hierarchy and writing the same
 * texts into UI components. Tests that create game objects construct an Engine first, so it is
 * destroyed after the handles declared later.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include "framework/common/ExtendTool.h"
#include "platform/engine.h"
#include "support/decimal_text.h"
#include "support/expect_vector.h"

namespace {

using test::D;

// The angle results come from float trigonometry, so exact equality would fail on rounding noise.
void ExpectNear(const engine::Vector3& actual, const engine::Vector3& expected) {
    ExpectVectorNear(actual, expected, 1e-3f);
}

}  // namespace

TEST(DecimalTest, ExactArithmeticAndRounding) {
    EXPECT_EQ(D("0.1") + D("0.2"), D("0.3"));
    EXPECT_EQ((D("123456789012345678901234567") * 1000).ToString(),
              "123456789012345678901234567000");
    EXPECT_EQ((D("1") / 3).ToFixed(28), "0.3333333333333333333333333333");
    // Ties go away from zero. Rounding half to even would give 2 and -2 here, and 2.4 for 2.45
    // below.
    EXPECT_EQ(D("2.5").Round(), D("3"));
    EXPECT_EQ(D("-2.5").Round(), D("-3"));
    EXPECT_EQ(D("2.45").Round(1).ToString(), "2.5");
    EXPECT_EQ(D("-7.9").Truncate(), D("-7"));
    // A negative value that rounds to zero loses its sign.
    EXPECT_EQ(D("-0.4").ToFixed(0), "0");
    EXPECT_EQ(D(" -12.50 ").ToString(), "-12.5");
    EXPECT_EQ(Decimal().ToString(), "0");
    EXPECT_EQ(Decimal(std::uint64_t{18446744073709551615ULL}).ToString(), "18446744073709551615");
    EXPECT_LT(D("99999999999999999999999999"), Decimal::Pow10(26));
    EXPECT_THROW(D("1") / 0, std::domain_error);
    for (const char* bad : {"", "1e5", "1.2.3", "abc", "--1", "inf", "1,000"}) {
        EXPECT_FALSE(Decimal::TryParse(bad)) << bad;
    }
    EXPECT_THROW(D("12x"), std::invalid_argument);
}

TEST(DecimalTest, OverflowAndNonFiniteInputThrow) {
    // This is 10^7000, beyond the exponent range of the type. Construction from text throws, while
    // TryParse reports the same input as no value.
    const std::string huge = "1" + std::string(7000, '0');
    EXPECT_THROW(D(huge.c_str()), std::overflow_error);
    EXPECT_THROW(D(("-" + huge).c_str()), std::overflow_error);
    EXPECT_FALSE(Decimal::TryParse(huge));
    // More digits than the type holds round, they do not overflow.
    EXPECT_EQ(D("1234567890123456789012345678901234567").ToString(),
              "1234567890123456789012345678901235000");
    for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        EXPECT_THROW(Decimal::FromDouble(bad), std::domain_error) << bad;
    }
    EXPECT_EQ(Decimal::FromDouble(0.5), D("0.5"));
    EXPECT_LT(Decimal::FromDouble(-1e300), D("0"));
}

TEST(ExtendToolTest, AmountsTooLargeOrBadPrecisionAreErrors) {
    const std::string huge = "1" + std::string(7000, '0');
    EXPECT_THROW(ExtendTool::FormatUnitToNumber(huge), std::overflow_error);
    EXPECT_THROW(ExtendTool::FormatUnitToNumber(huge + "ae"), std::overflow_error);
    // 10^6130 can be held, but ae multiplies by 10^26 and the product 10^6156 cannot.
    EXPECT_THROW(ExtendTool::FormatUnitToNumber("1" + std::string(6130, '0') + "ae"),
                 std::overflow_error);  // the number fits, the amount does not
    EXPECT_THROW(ExtendTool::GetFormatCoin(D("1500"), -1), std::invalid_argument);
    // 15 is below one thousand and would show no decimals, yet the precision is still checked, so
    // a bad argument does not pass unnoticed on small amounts.
    EXPECT_THROW(ExtendTool::GetFormatCoin(D("15"), -1), std::invalid_argument);
    EXPECT_THROW(ExtendTool::FormatCoinText(D("1500"), -1, std::nullopt, 0), std::invalid_argument);
    EXPECT_THROW(ExtendTool::FormatCoinInput(D("1500"), -2, "x", 0), std::invalid_argument);
}

TEST(ExtendToolTest, ShortFormsOfAmounts) {
    // The unit is the largest one not above the amount. The step from ad (10^24) to ae (10^26) is
    // a factor of 100, not 1000, and amounts past ae keep that unit, hence 1235ae. Negative
    // amounts take no unit.
    const struct {
        const char* amount;
        int fixNum;
        const char* lower;
    } lower[] = {
        {"1500", 1, "1.5k"},
        {"999", 2, "999"},
        {"999.5", 2, "1000"},  // below one thousand: rounded to a whole number, no unit
        {"1000", 0, "1k"},
        {"-5000", 1, "-5000"},
        {"1234567", 2, "1.23m"},
        {"999999", 1, "1000.0k"},  // no re-scaling after rounding
        {"2000000000000000000", 0, "2ab"},
        {"99999999999999999999999999", 1, "100.0ad"},
        {"123456789012345678901234567", 3, "1.235ae"},
        {"123456789012345678901234567890", 0, "1235ae"},
    };
    for (const auto& c : lower) {
        EXPECT_EQ(ExtendTool::GetFormatCoin(D(c.amount), c.fixNum), c.lower) << c.amount;
    }
    EXPECT_EQ(ExtendTool::GetFormatCoinDaXie(D("2500000000000000")), "2.5AA");
    EXPECT_EQ(ExtendTool::GetFormatCoinDaXie(Decimal::Pow10(26)), "1.0AE");
    EXPECT_EQ(ExtendTool::GetFormatCoinDaXie(D("999")), "999");

    // Decimals depend on the digits before the point: one digit gets fixNum + 1 decimals, two get
    // fixNum, and three get one even when fixNum is 0. So 1.234 shows as 1.23K, 12.345 as 12.3K
    // and 123.456 as 123.5K.
    const struct {
        const char* amount;
        int fixNum;
        const char* text;
    } text[] = {
        {"1234", 1, "1.23K"},
        {"12345", 1, "12.3K"},
        {"123456", 1, "123.5K"},
        {"12345", 0, "12K"},
        {"123456", 0, "123.5K"},
        {"1250000000000", 1, "1.25T"},
        {"3400000000000000000000", 0, "3.4cc"},
    };
    for (const auto& c : text) {
        EXPECT_EQ(ExtendTool::FormatCoinText(D(c.amount), c.fixNum, std::nullopt, 0), c.text)
            << c.amount;
    }
    // The last argument places the extra text: 0 puts it in front, 1 behind. The input form
    // differs in using a lower-case unit and exactly fixNum decimals.
    EXPECT_EQ(ExtendTool::FormatCoinText(D("1234"), 1, "x", 0), "x1.23K");
    EXPECT_EQ(ExtendTool::FormatCoinText(D("1234"), 1, "x", 1), "1.23Kx");
    EXPECT_EQ(ExtendTool::FormatCoinInput(D("1234"), 1, "x", 1), "1.2kx");
}

TEST(ExtendToolTest, ReadsUnitsBack) {
    EXPECT_EQ(ExtendTool::FormatUnitToNumber("1.5m"), D("1500000"));
    EXPECT_EQ(ExtendTool::FormatUnitToNumber("2ab"), D("2000000000000000000"));
    EXPECT_EQ(ExtendTool::FormatUnitToNumber("3ae"), D("300000000000000000000000000"));
    EXPECT_EQ(ExtendTool::FormatUnitToNumber("7aa"), D("7000000000000000"));
    EXPECT_EQ(ExtendTool::FormatUnitToNumber("42"), D("42"));
    const Decimal amount = D("123456789012345678901234567");
    // Dividing by 10^26 moves 26 digits behind the point, so 26 decimals keep the whole amount and
    // the trip back is exact; fewer would round it.
    EXPECT_EQ(ExtendTool::FormatUnitToNumber(ExtendTool::GetFormatCoin(amount, 26)), amount);
    EXPECT_THROW(ExtendTool::FormatUnitToNumber("x1k"), std::invalid_argument);
    EXPECT_THROW(ExtendTool::FormatUnitToNumber("k"), std::invalid_argument);

    // From text, this drops the unit without scaling, so 2.5K gives 2.5 and not 2500. The Decimal
    // overload below instead divides the amount by its unit.
    EXPECT_EQ(ExtendTool::FormatUnitToFolat("2.5K"), 2.5f);
    EXPECT_EQ(ExtendTool::FormatUnitToFolat("7bb"), 7.0f);
    EXPECT_EQ(ExtendTool::FormatUnitToFolat("12"), 12.0f);
    EXPECT_THROW(ExtendTool::FormatUnitToFolat("aK"), std::invalid_argument);
    EXPECT_EQ(ExtendTool::FormatUnitToFolat(D("2500")), 2.5f);
    EXPECT_EQ(ExtendTool::FormatUnitToFolat(D("999")), 999.0f);

    EXPECT_EQ(ExtendTool::FormatUnitToInit(" 12 "), 12);
    // Text that is not a plain integer gives 0 here instead of an exception, so callers cannot
    // tell it from a real zero.
    EXPECT_EQ(ExtendTool::FormatUnitToInit("12K"), 0);
    EXPECT_EQ(ExtendTool::GetUnit("12cc"), "cc");
    EXPECT_EQ(ExtendTool::GetUnit("3M"), "M");
    EXPECT_EQ(ExtendTool::GetUnit("12"), "");
    EXPECT_EQ(ExtendTool::ClearDot(D("2.5")), D("3"));
    EXPECT_EQ(ExtendTool::ClearDot(D("-2.5")), D("-3"));
    // Distances are cut toward zero, not rounded: 12.9 gives 12 and -3.7 gives -3.
    EXPECT_EQ(ExtendTool::FormatDistanceText(12.9f), "12m");
    EXPECT_EQ(ExtendTool::FormatDistanceText(-3.7f), "-3m");
    EXPECT_EQ(ExtendTool::FormatDistanceText(1e12f), "999999995904m");  // the float's own value
    EXPECT_THROW(ExtendTool::FormatDistanceText(std::nanf("")), std::invalid_argument);
    EXPECT_THROW(ExtendTool::FormatDistanceText(3e38f), std::out_of_range);
    EXPECT_THROW(ExtendTool::FormatDistanceText(-HUGE_VALF), std::out_of_range);
    EXPECT_EQ(ExtendTool::SecondTOMinAndSec(75), "01:15");
}

TEST(ExtendToolTest, Angles) {
    // 190 becomes 190 - 360 = -170, while 180 itself stays, so the upper end belongs to the range.
    ExpectNear(ExtendTool::AngleBetween180({190, 180, -10}), {-170, 180, -10});
    // Negative angles gain 360, but 370 is left alone: values above 360 are not wrapped.
    ExpectNear(ExtendTool::AngleTo360({-90, 0, 370}), {270, 0, 370});
    ExpectNear(ExtendTool::AngleToForward({0, 90, 0}), {1, 0, 0});
    ExpectNear(ExtendTool::AngleToForward({-90, 0, 0}), {0, 1, 0});
    // Roll turns around the forward axis and so cannot change the direction.
    ExpectNear(ExtendTool::AngleToForward({0, 0, 45}), {0, 0, 1});
    ExpectNear(ExtendTool::ForwardToAngle({1, 0, 0}), {0, 90, 0});
    ExpectNear(ExtendTool::ForwardToAngle({0, 0, -1}), {0, 180, 0});
    ExpectNear(ExtendTool::ForwardToAngle({0, 0, 0}), {0, 0, 0});
    const engine::Vector3 forward = ExtendTool::AngleToForward({30, 200, 0});
    // Directions are compared rather than angles, because different angle triples can describe the
    // same direction.
    ExpectNear(ExtendTool::AngleToForward(ExtendTool::ForwardToAngle(forward)), forward);
    // The axis has length 2, yet the turn is still 90 degrees and the length stays 1. A zero axis
    // gives no turn.
    ExpectNear(ExtendTool::ForwardRotateAngle({0, 0, 1}, 90, {0, 2, 0}), {1, 0, 0});
    ExpectNear(ExtendTool::ForwardRotateAngle({0, 0, 1}, 90, {0, 0, 0}), {0, 0, 1});
}

TEST(ExtendToolTest, ChangeLayerReachesHiddenDescendants) {
    engine::Engine engine;
    auto root = engine::GameObject::Create("root");
    auto child = engine::GameObject::Create("child", &root->transform());
    auto grandChild = engine::GameObject::Create("grandChild", &child->transform());
    // Deactivating the child hides the grandchild too, so a walk that skips inactive objects would
    // miss both.
    child->SetActive(false);
    ExtendTool::ChangeLayer(*root, 5);
    EXPECT_EQ(root->layer(), 5);
    EXPECT_EQ(child->layer(), 5);
    EXPECT_EQ(grandChild->layer(), 5);
}

TEST(ExtendToolTest, WritesIntoTextElementsAndInputFields) {
    engine::Engine engine;
    auto host = engine::GameObject::Create("ui", nullptr, engine::TransformKind::Rect);
    auto label = host->AddComponent<engine::Text>();
    ExtendTool::FormatCoin(label, D("123456"), 1, "$", 0);
    EXPECT_EQ(label->text(), "$123.5K");
    ExtendTool::FormatDistance(label, 42.99f, 3);
    EXPECT_EQ(label->text(), "42m");

    auto fieldHost = engine::GameObject::Create("field", nullptr, engine::TransformKind::Rect);
    auto field = fieldHost->AddComponent<engine::InputField>();
    // An input field gets the lower-case input form, where the label above got the upper-case one.
    ExtendTool::FormatCoin(field, D("123456"), 1);
    EXPECT_EQ(field->text(), "123.5k");

    engine::Destroy(label);
    // The engine advances one step after Destroy before the handle is tested. A handle to a
    // destroyed component and one that never pointed anywhere must raise the same error.
    engine.Step(0.1);
    EXPECT_THROW(ExtendTool::FormatCoin(label, D("1"), 1), engine::MissingReferenceError);
    EXPECT_THROW(ExtendTool::FormatDistance(engine::Ref<engine::Text>(), 1, 0),
                 engine::MissingReferenceError);
}
