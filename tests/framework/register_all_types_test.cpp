/*
 * Checks that one call puts both the engine's and the framework's types into the shared type
 * registry, that a second call leaves them findable, and that a template parsed from JSON can then
 * be built by type name.
 */
#include <gtest/gtest.h>

#include "framework/RegisterFrameworkTypes.h"
#include "framework/ui/UIMgr.h"
#include "platform/engine.h"
#include "platform/template.h"
#include "platform/ui.h"

TEST(RegisterAllTypesTest, OneCallRegistersTheEnginesAndTheFrameworksTypesAndMayBeRepeated) {
    for (int round = 0; round < 2; ++round) {
        RegisterAllTypes();
        const auto& registry = engine::TypeRegistry::Instance();
        for (const char* name : {"Text", "Button", "Camera", "UIMgr", "ScheduleSystem"}) {
            EXPECT_NE(registry.Find(name), nullptr) << name << " round " << round;
        }
        // The lookup by C++ type must lead to the same registered name.
        EXPECT_EQ(registry.Find(typeid(UIMgr))->name(), "UIMgr");
    }
    engine::Engine engine;
    auto built = engine::Instantiate(
        *engine::Template::Parse("label", R"({"name": "Label", "transform": {"kind": "rect"},
                    "components": [{"type": "Text", "fields": {"text": "hi"}}]})"));
    EXPECT_EQ(built->GetComponent<engine::Text>()->text(), "hi");
}
