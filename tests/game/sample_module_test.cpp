// The sample game's module, built against the installed framework package, in the running
// framework.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "framework/codec/SocketDispatcher.h"
#include "framework/core/UIDispatcher.h"
#include "platform/engine.h"
#include "platform/hotupdate.h"
#include "platform/hotupdate/elf_image.h"
#include "platform/template.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;
namespace hu = engine::hotupdate;
using Bytes = std::vector<std::uint8_t>;

// Runs the separately built sample module inside a live engine and checks it from three sides: the
// installed libraries' exports, the module's registration, and its behaviour on an instance.
// Module, descriptors and libraries are read as bytes from the build tree and handed to the
// runtime. The type registry is a singleton that outlives each test's fixture, so tests in one
// process share it. The fixture's helper therefore loads the module only when its type is missing,
// while the registration test first removes the type and loads unconditionally.
constexpr const char* kGameLogin = "GameLogin";

fs::path BuildDir() {
    return test_paths::BinaryDir().parent_path();
}

// In one read: the libraries of an instrumented build are large.
Bytes ReadModuleBytes(const fs::path& path) {
    // Opening at the end lets tellg give the size. A failed open must take the zero branch, since
    // tellg would return -1 and the cast would turn it into a huge allocation. The expectations do
    // not abort, so the caller then gets an empty vector and a recorded failure.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    EXPECT_TRUE(in) << path;
    Bytes bytes(in ? static_cast<std::size_t>(in.tellg()) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A read that delivers fewer bytes than the measured size also sets the fail state.
    EXPECT_TRUE(in) << path;
    return bytes;
}

Bytes ModuleBytes() {
    return ReadModuleBytes(BuildDir() / "game/HotUpdate.dll.so");
}

bool GameLoginRegistered() {
    return engine::TypeRegistry::Instance().Find(kGameLogin) != nullptr;
}

class SampleModuleTest : public ::testing::Test {
  protected:
    // Lets a test run alone or after another one has loaded the module.
    static void LoadModule() {
        if (!GameLoginRegistered()) {
            hu::HotUpdateRuntime::Instance().LoadModule("HotUpdate.dll", ModuleBytes());
        }
    }

    engine::Engine frames;
};

}  // namespace

// The package the module was built against offers exactly what the running libraries offer.
TEST_F(SampleModuleTest, TheInstalledLibrariesHaveTheRunningInterface) {
    for (const char* library : {"libplatform.so", "libframework.so"}) {
        SCOPED_TRACE(library);
        const Bytes installed = ReadModuleBytes(BuildDir() / "framework-install/lib" / library);
        const std::string descriptor =
            hu::WriteInterfaceDescriptor({library, hu::ExportedSymbols(installed)});
        // The span views the string's bytes without copying, so descriptor has to outlive the
        // call.
        const hu::DescriptorCheck check = hu::CheckInterfaceDescriptor(
            std::span(reinterpret_cast<const std::uint8_t*>(descriptor.data()), descriptor.size()),
            hu::DescriptorMode::Consistent);
        EXPECT_EQ(check.result, hu::DescriptorResult::Ok) << check.detail;
    }
}

// What the code loader does with the content: every descriptor the build writes holds against
// the running framework, then the module loads and registers its type.
TEST_F(SampleModuleTest, PassesTheInterfaceCheckAndRegistersGameLogin) {
    hu::HotUpdateRuntime& runtime = hu::HotUpdateRuntime::Instance();
    for (const hu::InterfaceLibrary& library : hu::kInterfaceLibraries) {
        SCOPED_TRACE(library.descriptorName);
        const Bytes descriptor = ReadModuleBytes(BuildDir() / "descriptors" /
                                                 (std::string(library.descriptorName) + ".bytes"));
        const hu::DescriptorCheck check =
            runtime.LoadInterfaceDescriptor(descriptor, hu::DescriptorMode::Superset);
        EXPECT_EQ(check.result, hu::DescriptorResult::Ok) << check.detail;
    }
    // Without this, a registration left by an earlier test could satisfy the final expectation
    // even if this load registered nothing.
    engine::TypeRegistry::Instance().Unregister(kGameLogin);

    runtime.LoadModule("HotUpdate.dll", ModuleBytes());

    EXPECT_TRUE(GameLoginRegistered());
}

// The module's code runs on an instance made from a template, and reaches the same buses as the
// framework: the download panel hears the login.
TEST_F(SampleModuleTest, GameLoginFromATemplateLogsInOnTheBuses) {
    LoadModule();
    struct Case {
        const char* fields;
        std::vector<std::string> uiEvents;
        int offlineLogins;
    };
    // Default fields give the two UI events in this order and no offline login; serverAway set to
    // true gives one offline login and no UI events.
    const Case cases[] = {
        {"{}", {"RequestSeverData", "LoginComplete"}, 0},
        {R"({"serverAway": true})", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        std::vector<std::string> uiEvents;
        int offlineLogins = 0;
        // Each handler appends its own name, so the vector records order and repeats too. The name
        // is captured by value because the handler outlives this call.
        auto heard = [&uiEvents](const char* name) {
            return UIDispatcher::Handler::FromCallable(
                [&uiEvents, name](std::any) { uiEvents.emplace_back(name); });
        };
        // Kept in variables because removal below passes the same handlers that were added.
        const UIDispatcher::Handler onRequest = heard("RequestSeverData");
        const UIDispatcher::Handler onComplete = heard("LoginComplete");
        const SocketDispatcher::OnActionHandler onOffline =
            SocketDispatcher::OnActionHandler::FromCallable(
                [&offlineLogins](std::span<const std::uint8_t>) { ++offlineLogins; });
        UIDispatcher::Instance().AddEventListener("RequestSeverData", onRequest);
        UIDispatcher::Instance().AddEventListener("LoginComplete", onComplete);
        SocketDispatcher::Instance().AddEventListener("OffLineLogin", onOffline);

        // For the first case the text becomes {"name": "loginprefab", "components": [{"type":
        // "GameLogin", "fields": {}}]}.
        const auto source = engine::Template::Parse(
            "loginprefab", std::string(R"({"name": "loginprefab", "components": [{"type": ")") +
                               kGameLogin + R"(", "fields": )" + c.fields + "}]}");
        const engine::Ref<engine::GameObject> login = engine::Instantiate(*source);
        ASSERT_TRUE(login);
        EXPECT_TRUE(uiEvents.empty());  // not before the component starts
        // One frame of zero length is enough to start the component.
        frames.Step(0);

        // The handlers refer to this iteration's locals while the dispatchers are singletons, so
        // they must be gone before the iteration ends.
        UIDispatcher::Instance().RemoveEventListener("RequestSeverData", onRequest);
        UIDispatcher::Instance().RemoveEventListener("LoginComplete", onComplete);
        SocketDispatcher::Instance().RemoveEventListener("OffLineLogin", onOffline);
        engine::DestroyImmediate(login);
        EXPECT_EQ(uiEvents, c.uiEvents);
        EXPECT_EQ(offlineLogins, c.offlineLogins);
    }
}
