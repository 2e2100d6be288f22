// Replays a fuzz target's seed corpus without libFuzzer: every file of the folders (or the files)
// named on the command line is fed once to LLVMFuzzerTestOneInput, after an empty input, as
// libFuzzer's -runs=0 does. A crash, a sanitizer report or a leak ends the process with a failure;
// a folder without any input fails too, since nothing would have been checked.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::filesystem::path> InputsOf(const std::filesystem::path& argument) {
    std::vector<std::filesystem::path> inputs;
    std::error_code error;
    if (!std::filesystem::is_directory(argument, error)) {
        inputs.push_back(argument);
        return inputs;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(argument)) {
        if (entry.is_regular_file()) {
            inputs.push_back(entry.path());
        }
    }
    // A fixed order, so that a failure recurs on the same input.
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

// The input lies in a block of exactly its size, so that a read past its end is reported.
bool Replay(const std::filesystem::path& input) {
    std::ifstream file(input, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", input.c_str());
        return false;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file),
                                  std::istreambuf_iterator<char>()};
    const auto block = std::make_unique<std::uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), block.get());
    LLVMFuzzerTestOneInput(block.get(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SEED_FOLDER_OR_FILE...\n", argv[0]);
        return 2;
    }
    const std::uint8_t empty = 0;
    LLVMFuzzerTestOneInput(&empty, 0);
    std::size_t replayed = 0;
    for (int index = 1; index < argc; ++index) {
        const std::vector<std::filesystem::path> inputs = InputsOf(argv[index]);
        if (inputs.empty()) {
            std::fprintf(stderr, "%s: no inputs\n", argv[index]);
            return 1;
        }
        for (const auto& input : inputs) {
            std::printf("replaying %s\n", input.c_str());
            std::fflush(stdout);
            if (!Replay(input)) {
                return 1;
            }
            ++replayed;
        }
    }
    std::printf("replayed %zu inputs\n", replayed);
    return 0;
}
