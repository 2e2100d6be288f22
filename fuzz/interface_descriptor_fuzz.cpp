// Interface descriptors and module bytes from outside: any bytes either read whole or are refused
// with a result code or a hot-update error. A descriptor that reads is written back byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "platform/hotupdate.h"
#include "platform/hotupdate/elf_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto parsed = engine::hotupdate::ParseInterfaceDescriptor(bytes);
    if (parsed.check.result == engine::hotupdate::DescriptorResult::Ok) {
        const std::string text = engine::hotupdate::WriteInterfaceDescriptor(parsed.descriptor);
        if (text != std::string_view(reinterpret_cast<const char*>(data), size)) {
            std::abort();
        }
    } else if (parsed.check.detail.empty()) {
        std::abort();
    }
    try {
        (void)engine::hotupdate::ExportedSymbols(bytes);
    } catch (const engine::hotupdate::HotUpdateError&) {
    }
    return 0;
}
