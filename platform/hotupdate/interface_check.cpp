/*
 * Compares the symbols a descriptor lists with those exported by the library of that name loaded
 * in this process. The descriptor is parsed and its library matched against kInterfaceLibraries;
 * then the loader gives the library's path, the file is mapped and its exports are read. Set
 * differences of the two sorted lists decide the result. RunningInterface throws on failure, and
 * CheckInterfaceDescriptor turns that into a result code with a detail text.
 */
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "platform/files/regular_file.h"
#include "platform/hotupdate.h"
#include "platform/hotupdate/elf_image.h"

namespace engine::hotupdate {
namespace {

std::optional<std::filesystem::path> LoadedLibraryPath(std::string_view libraryFile) {
    struct Search {
        std::string_view file;
        std::optional<std::filesystem::path> found;
    } search{libraryFile, std::nullopt};
    // Takes a plain function pointer, so the lambda captures nothing and reaches its state through
    // data. Returning 0 goes on to the next object and 1 stops, so the first match wins.
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto& search = *static_cast<Search*>(data);
            if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0') {
                return 0;
            }
            const std::filesystem::path path(info->dlpi_name);
            // Only the last part of the path counts, and it must match in full:
            // /opt/libplatform.so fits libplatform.so, but libplatform.so.1 does not.
            if (path.filename() != search.file) {
                return 0;
            }
            search.found = path;
            return 1;
        },
        &search);
    return search.found;
}

// A read-only view of a whole local file.
class MappedFile {
  public:
    explicit MappedFile(const std::filesystem::path& path) {
        RegularFile file(path);
        size_ = file.size();
        const int descriptor = file.Release();
        // mmap refuses a length of 0, so an empty file stays a null view of no bytes, which the
        // ELF check then rejects.
        if (size_ > 0) {
            data_ = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, descriptor, 0);
        }
        // The mapping outlives its descriptor. Closing here, before the test, covers the failure
        // path too.
        close(descriptor);
        if (data_ == MAP_FAILED) {
            data_ = nullptr;
            throw HotUpdateError("cannot map " + path.string());
        }
    }
    ~MappedFile() {
        if (data_ != nullptr) {
            munmap(data_, size_);
        }
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::span<const std::uint8_t> bytes() const {
        return {static_cast<const std::uint8_t*>(data_), static_cast<std::size_t>(size_)};
    }

  private:
    void* data_ = nullptr;
    std::uint64_t size_ = 0;
};

bool IsKnownLibrary(std::string_view libraryFile) {
    return std::any_of(
        std::begin(kInterfaceLibraries), std::end(kInterfaceLibraries),
        [&](const InterfaceLibrary& known) { return known.libraryFile == libraryFile; });
}

// Keeps log texts short: the full count, then at most three names of up to 200 bytes. Symbols a to
// e give "5 (a, b, c, ...)".
std::string Listed(const std::vector<std::string>& symbols) {
    constexpr std::size_t kShown = 3;
    std::string text = std::to_string(symbols.size()) + " (";
    for (std::size_t index = 0; index < symbols.size() && index < kShown; ++index) {
        text += (index > 0 ? ", " : "") + symbols[index].substr(0, 200);
    }
    return text + (symbols.size() > kShown ? ", ...)" : ")");
}

// Both lists must be sorted, as InterfaceDescriptor demands, or set_difference gives wrong
// answers. From a, b, d without b, c leaves a, d.
std::vector<std::string> Difference(const std::vector<std::string>& from,
                                    const std::vector<std::string>& without) {
    std::vector<std::string> difference;
    std::set_difference(from.begin(), from.end(), without.begin(), without.end(),
                        std::back_inserter(difference));
    return difference;
}

}  // namespace

InterfaceDescriptor RunningInterface(std::string_view libraryFile) {
    const auto path = LoadedLibraryPath(libraryFile);
    if (!path) {
        throw HotUpdateError(std::string(libraryFile) + " is not loaded in this process");
    }
    // RegularFile throws a plain runtime_error and the ELF checks throw HotUpdateError, which
    // derives from it; both leave here as HotUpdateError with the path in front.
    try {
        const MappedFile file(*path);
        // The names are copied into strings, so they outlive the mapping that ends with this
        // block.
        return {std::string(libraryFile), ExportedSymbols(file.bytes())};
    } catch (const std::runtime_error& error) {
        throw HotUpdateError("cannot read " + path->string() + ": " + error.what());
    }
}

DescriptorCheck CheckInterfaceDescriptor(std::span<const std::uint8_t> bytes, DescriptorMode mode) {
    // The enum can hold any 32-bit value, such as 7 cast from a number, so the mode is tested
    // before any work is done.
    if (mode != DescriptorMode::Consistent && mode != DescriptorMode::Superset) {
        return {DescriptorResult::InvalidMode, "mode " + ModeName(mode)};
    }
    auto parsed = ParseInterfaceDescriptor(bytes);
    if (parsed.check.result != DescriptorResult::Ok) {
        return parsed.check;
    }
    const auto& wanted = parsed.descriptor;
    if (!IsKnownLibrary(wanted.library)) {
        return {DescriptorResult::UnknownLibrary, wanted.library};
    }
    // RunningInterface would throw for an absent library as well; asking first keeps
    // LibraryNotLoaded apart from LibraryUnreadable.
    if (!LoadedLibraryPath(wanted.library)) {
        return {DescriptorResult::LibraryNotLoaded, wanted.library};
    }
    InterfaceDescriptor running;
    try {
        running = RunningInterface(wanted.library);
    } catch (const HotUpdateError& error) {
        return {DescriptorResult::LibraryUnreadable, error.what()};
    }
    // Tested in both modes and before extras, so a library that lacks one symbol and adds another
    // gives MissingSymbols. If the descriptor has a, b and the library a, b, c, Superset ends in
    // Ok, while Consistent gives NotIdentical and names c.
    const auto missing = Difference(wanted.symbols, running.symbols);
    if (!missing.empty()) {
        return {DescriptorResult::MissingSymbols, wanted.library + " lacks " + Listed(missing)};
    }
    if (mode == DescriptorMode::Consistent) {
        const auto extra = Difference(running.symbols, wanted.symbols);
        if (!extra.empty()) {
            return {DescriptorResult::NotIdentical,
                    wanted.library + " also offers " + Listed(extra)};
        }
    }
    return {};
}

}  // namespace engine::hotupdate
