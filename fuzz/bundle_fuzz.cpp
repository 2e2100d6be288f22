// Asset bundles from outside: any bytes either load whole or fail with a content error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/content.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        auto bundle = engine::AssetBundle::LoadFromMemory(
            std::string(reinterpret_cast<const char*>(data), size), "fuzz.bytes");
        for (const auto& name : bundle->GetAllAssetNames()) {
            (void)bundle->LoadAsset(name);
        }
    } catch (const engine::ContentError&) {
    }
    return 0;
}
