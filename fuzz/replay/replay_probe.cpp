// A fuzz target for the replay driver's own tests: its input names what it does, so that each
// kind of finding is shown to fail the replay.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Kept where the compiler cannot drop the allocations.
void* volatile kept = nullptr;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input == "abort") {
        std::abort();
    } else if (input == "leak") {
        kept = std::malloc(64);
        kept = nullptr;
    } else if (input == "huge") {
        // Above the largest block a loader allows, below what the machine would refuse.
        kept = std::malloc(std::size_t{400} << 20);
        std::free(kept);
    } else if (input == "overflow") {
        // One byte past the input's end.
        kept = reinterpret_cast<void*>(static_cast<std::uintptr_t>(data[size]));
    }
    return 0;
}
