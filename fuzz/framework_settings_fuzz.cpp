// Parses the input as the framework settings file. Bad text is refused with
// std::invalid_argument; accepted settings hold a key that scrambles reversibly.

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "framework/codec/SecurityUtil.h"
#include "framework/common/FrameworkSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    FrameworkSettings settings;
    try {
        settings = FrameworkSettings::Parse(text);
    } catch (const std::invalid_argument&) {
        return 0;
    }
    if (settings.downloadWorkerCount < 1 ||
        settings.downloadWorkerCount > FrameworkSettings::kMaxDownloadWorkers) {
        std::abort();
    }
    SecurityUtil::Configure(settings.xorScale);
    std::vector<std::uint8_t> bytes(data, data + size);
    SecurityUtil::Xor(SecurityUtil::Xor(bytes));
    if (!std::equal(bytes.begin(), bytes.end(), data)) {
        std::abort();
    }
    return 0;
}
