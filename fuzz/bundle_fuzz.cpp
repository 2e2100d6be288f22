// Asset bundles from outside: any bytes either load whole or fail with a content error. Entry
// checksums are made right before loading, so that mutated entries reach the decoders of the
// assets inside rather than stopping at their checksum.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/content.h"
#include "zip_checksums.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        auto bundle =
            engine::AssetBundle::LoadFromMemory(fuzz_support::WithRecomputedChecksums(std::string(
                                                    reinterpret_cast<const char*>(data), size)),
                                                "fuzz.bytes");
        for (const auto& name : bundle->GetAllAssetNames()) {
            (void)bundle->LoadAsset(name);
        }
    } catch (const engine::ContentError&) {
    }
    return 0;
}
