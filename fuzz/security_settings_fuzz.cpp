// Configures SecurityUtil from the input as settings text. Bad text is refused with
// std::invalid_argument and keeps the key; an accepted key scrambles reversibly.

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "framework/codec/SecurityUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SecurityUtil::Configure(SecurityUtil::Key{});
    try {
        SecurityUtil::Configure(text);
    } catch (const std::invalid_argument&) {
        if (SecurityUtil::xorScale() != SecurityUtil::Key{}) {
            std::abort();
        }
        return 0;
    }
    std::vector<std::uint8_t> bytes(data, data + size);
    SecurityUtil::Xor(SecurityUtil::Xor(bytes));
    if (!std::equal(bytes.begin(), bytes.end(), data)) {
        std::abort();
    }
    return 0;
}
