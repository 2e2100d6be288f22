// Feeds arbitrary format texts (as localised tables supply them) to the composite format with a
// mix of arguments: it must either produce a text or reject the format with a FormatError.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/common/Decimal.h"
#include "framework/common/StrUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view format(reinterpret_cast<const char*>(data), size);
    static const Decimal amount = Decimal::Parse("-123456789012345678901234.5678");
    const std::vector<FormatArg> args{-42,    3.5e300, 0.125f,
                                      "text", amount,  std::uint64_t{18446744073709551615ULL},
                                      true,   nullptr};
    try {
        StrUtil::Format(format, args);
    } catch (const FormatError&) {
    }
    return 0;
}
