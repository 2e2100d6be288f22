/*
 * Writes a small app package into a temporary folder, points a scoped device at it and loads
 * templates by name through engine::Resources. Each test calls Install first, since that is what
 * makes the package known.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/content/zip_archive.h"
#include "platform/content/zip_writer.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "platform/template.h"
#include "support/temp_dir.h"

namespace {

class ResourcesTest : public ::testing::Test {
  protected:
    // An app package with one built-in template and the given other entries.
    void Install(const std::string& dialog) {
        engine::ZipWriter package;
        package.Add("res/Dialog.json", dialog);
        package.Add("assets/VersionFile.txt", "1.0.0\n");
        package.Write(temp / "app.apk");
        engine::DeviceProfile profile;
        profile.appPackagePath = (temp / "app.apk").string();
        device.emplace(profile);
    }

    // Members are destroyed in reverse order, so the engine and the device are gone before the
    // temporary folder that holds the package.
    test_support::TempDir temp;
    std::optional<engine::ScopedDevice> device;
    engine::Engine frames;
};

TEST_F(ResourcesTest, BuiltInTemplatesComeFromThePackagesResFolder) {
    Install(R"({"name": "Dialog", "children": [{"name": "Title"}]})");
    const engine::Ref<engine::GameObject> dialog = engine::Resources::Instantiate("Dialog");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->name(), "Dialog");
    EXPECT_TRUE(engine::GameObject::Find("Dialog/Title"));
    // Package data is not a built-in template, and a name the package lacks gives none.
    EXPECT_FALSE(engine::Resources::Instantiate("VersionFile"));
    EXPECT_EQ(engine::Resources::LoadTemplate("Missing"), nullptr);
}

TEST_F(ResourcesTest, BadNamesAndBadTemplatesAreErrors) {
    Install("[1, 2]");
    for (const char* name : {"", "../assets/VersionFile", "a b", "/Dialog"}) {
        EXPECT_THROW(engine::Resources::LoadTemplate(name), engine::ContentError) << name;
    }
    // The name is valid and the text is valid JSON, but an array is no template, hence
    // TemplateError. A name the package lacks gives null instead.
    EXPECT_THROW(engine::Resources::LoadTemplate("Dialog"), engine::TemplateError);
}

}  // namespace
