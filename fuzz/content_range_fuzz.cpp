// Parses the input as a server's Content-Range value: a range it accepts is one byte range whose
// last byte lies at or after its first and inside the announced total.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/http/range_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view value(reinterpret_cast<const char*>(data), size);
    if (const auto range = engine::ParseContentRange(value)) {
        if (range->last < range->first || (range->total && range->last >= *range->total)) {
            std::abort();
        }
    }
    return 0;
}
