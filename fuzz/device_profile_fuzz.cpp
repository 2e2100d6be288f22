// Device profiles from any bytes: a profile or a DeviceProfileError, nothing else, and what
// parses writes back to an equal profile.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/device.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const engine::DeviceProfile profile = engine::DeviceProfile::Parse(text);
        if (!(engine::DeviceProfile::FromJson(profile.ToJson()) == profile)) {
            std::abort();
        }
    } catch (const engine::DeviceProfileError&) {
    }
    return 0;
}
