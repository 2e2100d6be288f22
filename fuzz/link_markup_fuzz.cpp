// Link markup of rich texts: any bytes give an output text and links whose vertex ranges are in
// order, without a crash or a runaway match.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "framework/ui/UIText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<HrefInfo> links;
    UIText::BuildOutputText(text, links);
    int previousEnd = 0;
    for (const HrefInfo& link : links) {
        if (link.startIndex < previousEnd || link.endIndex < link.startIndex) {
            std::abort();
        }
        previousEnd = link.endIndex;
    }
    return 0;
}
