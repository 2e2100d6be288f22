// Sound clips from any bytes: a clip whose samples hold whole frames, or a ContentError, nothing
// else.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/audio.h"
#include "platform/content/zip_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const auto clip = engine::AudioClip::Decode("fuzzed", bytes);
        if (clip->channels() <= 0 || clip->frequency() <= 0 ||
            clip->data().size() != clip->samples() * static_cast<std::size_t>(clip->channels())) {
            std::abort();
        }
    } catch (const engine::ContentError&) {
    }
    return 0;
}
