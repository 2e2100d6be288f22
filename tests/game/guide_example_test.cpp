// The guide's worked example (docs/example): the shop's content built by the content builder,
// its module loaded from its bytes, its panel shown through UIMgr in headless frames, and each
// screenshot checked from the record of what it drew.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "framework/common/Decimal.h"
#include "framework/core/CommonDispatcher.h"
#include "framework/ui/UIMgr.h"
#include "host/ShopScene.h"
#include "platform/hotupdate.h"
#include "platform/render.h"
#include "platform/template.h"
#include "support/content_fixture.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "tools/content_builder/content_builder.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kSword = 1;
constexpr std::int32_t kDragonEgg = 2;
constexpr std::string_view kCoinsChanged = "CoinsChanged";

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the object of that name drew, of that kind; none when it drew nothing.
const engine::DrawnElement* DrawnBy(const engine::DrawRecord& record, std::string_view object,
                                    engine::DrawnElement::Kind kind) {
    const std::string suffix = "/" + std::string(object);
    for (const engine::DrawnElement& element : record.elements) {
        if (element.kind == kind && element.path.ends_with(suffix)) {
            return &element;
        }
    }
    return nullptr;
}

// The string that the text element of that object drew; "" for an empty one.
std::string Drawn(const engine::DrawRecord& record, std::string_view object) {
    const engine::DrawnElement* text = DrawnBy(record, object, engine::DrawnElement::Kind::Text);
    if (text == nullptr) {
        ADD_FAILURE() << "no text drawn by " << object;
        return "";
    }
    return text->text;
}

void ExpectColor(const engine::Color& color, float r, float g, float b) {
    EXPECT_NEAR(color.r, r, 0.01);
    EXPECT_NEAR(color.g, g, 0.01);
    EXPECT_NEAR(color.b, b, 0.01);
}

Decimal Coins(std::string_view amount) {
    return Decimal::Parse(amount);
}

class GuideExampleTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (engine::TypeRegistry::Instance().Find("ShopPanel") == nullptr) {
            engine::hotupdate::HotUpdateRuntime::Instance().LoadModule(
                "ShopGame.dll",
                ReadBytes(test_paths::BinaryDir().parent_path() / "lib/ShopGame.dll.so"));
        }
    }

    static fs::path Screenshot(const std::string& name) {
        fs::create_directories(test_paths::TempRoot() / "guide-example");
        return test_paths::TempRoot() / "guide-example" / name;
    }

    test_support::TempDir temp;
    content_builder::BuildOutput built =
        content_builder::Build(test_paths::SourceDir() / "docs/example/content", temp / "built",
                               test_support::TestSigningKey());
    ShopScene scene{built.serverFolder / "Android/StreamingAssets",
                    test_paths::SourceDir() / "game/templates/UIRoot.json"};
};

TEST_F(GuideExampleTest, TheShopShowsItsTableItemTheWalletTheCountdownAndTheRestock) {
    ASSERT_TRUE(scene.Open(kDragonEgg));
    CommonDispatcher::Instance().Dispatch(kCoinsChanged, Coins("3000000000000000000000"));
    scene.Run(0.5);
    const fs::path opened = Screenshot("shop-open.png");
    const engine::DrawRecord record = scene.Screenshot(opened);
    EXPECT_EQ(Drawn(record, "txtTitle"), "Shop");  // from the template
    EXPECT_EQ(Drawn(record, "txtItem"), "Dragon egg");
    EXPECT_EQ(Drawn(record, "txtPrice"), "2.50cc");  // 2.5 × 10^21 in short form
    EXPECT_EQ(Drawn(record, "txtCoins"), "Coins 3.00cc");
    EXPECT_EQ(Drawn(record, "txtSale"), "Sale ends in 3 s");
    EXPECT_EQ(Drawn(record, "txtNotice"), "");  // not yet due
    EXPECT_EQ(Drawn(record, "txtBuy"), "Buy");
    const engine::RgbaImage picture = engine::ReadPng(opened);
    ASSERT_EQ(picture.width, 1080);
    ASSERT_EQ(picture.height, 1920);
    // The card's own colour beside its texts, left of the middle of the screen, and the coin
    // sprite of the atlas in the panel's bundle, drawn at (210, 1210) from the bottom left.
    ExpectColor(picture.At(110, 960), 0.95f, 0.93f, 0.85f);
    ASSERT_NE(DrawnBy(record, "imgCoin", engine::DrawnElement::Kind::Image), nullptr);
    ExpectColor(picture.At(210, 1920 - 1210), 240 / 255.0f, 190 / 255.0f, 40 / 255.0f);

    scene.Tap("btnBuy");  // after the panel's show time
    scene.Run(0.02);
    EXPECT_EQ(Drawn(scene.Screenshot(Screenshot("shop-bought.png")), "txtCoins"),
              "Coins 500.0bb");  // 5 × 10^20: one decimal from 100 up

    scene.Run(2);
    const engine::DrawRecord later = scene.Screenshot(Screenshot("shop-restocked.png"));
    EXPECT_EQ(Drawn(later, "txtNotice"), "New stock has arrived");
    EXPECT_EQ(Drawn(later, "txtSale"), "Sale ends in 1 s");
    scene.Run(1);
    EXPECT_EQ(Drawn(scene.Screenshot(Screenshot("shop-sale-over.png")), "txtSale"), "Sale over");
}

// The hidden instance is reused: it hears nothing while hidden, and the next show starts its
// countdown and its restock again; a restock that was not due at the close is cancelled.
TEST_F(GuideExampleTest, ShownAgainAfterAClose) {
    ASSERT_TRUE(scene.Open(kSword));
    scene.Run(1);
    scene.Close();
    ASSERT_TRUE(scene.Open(kSword));
    scene.Run(1.5);  // 2.5 s after the first show, 1.5 s after this one
    EXPECT_EQ(Drawn(scene.Screenshot(Screenshot("shop-reopened.png")), "txtNotice"), "");
    scene.Run(0.6);
    EXPECT_EQ(Drawn(scene.Screenshot(Screenshot("shop-reopened-restocked.png")), "txtNotice"),
              "New stock has arrived");
    scene.Close();

    ASSERT_TRUE(scene.Open(kDragonEgg));
    CommonDispatcher::Instance().Dispatch(kCoinsChanged, Coins("3000000000000000000000"));
    scene.Run(3.5);
    scene.Close();
    CommonDispatcher::Instance().Dispatch(kCoinsChanged, Coins("1000"));
    scene.Run(0.1);

    ASSERT_TRUE(scene.Open(kSword));
    scene.Run(0.1);
    const engine::DrawRecord record = scene.Screenshot(Screenshot("shop-again.png"));
    EXPECT_EQ(Drawn(record, "txtItem"), "Iron sword");
    EXPECT_EQ(Drawn(record, "txtPrice"), "1.25M");
    EXPECT_EQ(Drawn(record, "txtCoins"), "Coins 3.00cc");
    EXPECT_EQ(Drawn(record, "txtSale"), "Sale ends in 3 s");
    EXPECT_EQ(Drawn(record, "txtNotice"), "");
    scene.Run(2);
    EXPECT_EQ(Drawn(scene.Screenshot(Screenshot("shop-again-restocked.png")), "txtNotice"),
              "New stock has arrived");
}

// A panel destroyed before its restock is due takes the task with it (AddressSanitizer would
// catch the task reaching the freed panel).
TEST_F(GuideExampleTest, DestroyedBeforeTheRestock) {
    ASSERT_TRUE(scene.Open(kDragonEgg));
    scene.Run(0.5);
    UIMgr::Instance()->CloseAllUIPanel();
    scene.Run(3);
    const engine::DrawRecord record = scene.Screenshot(Screenshot("shop-destroyed.png"));
    EXPECT_EQ(DrawnBy(record, "txtNotice", engine::DrawnElement::Kind::Text), nullptr);
    EXPECT_EQ(DrawnBy(record, "txtItem", engine::DrawnElement::Kind::Text), nullptr);
}

}  // namespace
