#pragma once
// The hot-update runtime: loads the game's module from its bytes into the running process, and
// checks interface descriptors (what a framework library offers the game) against the libraries
// that are actually running.
//
// A module is a native shared object that links against the engine and the framework. It exports
//   extern "C" void RfHotUpdateModuleEntry(engine::TypeRegistry& registry);
// (name in kModuleEntryPoint), which registers the game's component types in registry. Once loaded
// a module stays loaded for the rest of the process: the registered types point into its code.
//
// An interface descriptor is a text file, every line ending in '\n':
//   interface-descriptor 1
//   library <file name of the library, e.g. libplatform.so>
//   symbols <count>
//   digest <lower-case hex SHA-256 of the symbol lines, each with its '\n'>
//   <one exported dynamic symbol per line, sorted by byte value, no repeats>
// The build writes one per library of kInterfaceLibraries into <build>/descriptors/.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class TypeRegistry;

namespace hotupdate {

inline constexpr char kModuleEntryPoint[] = "RfHotUpdateModuleEntry";
using ModuleEntry = void (*)(TypeRegistry& registry);

// A module that cannot be loaded, or whose entry point failed.
class HotUpdateError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// How a descriptor is checked: Consistent, the library offers exactly the descriptor's symbols;
// Superset, it offers at least them.
enum class DescriptorMode : std::int32_t { Consistent = 0, Superset = 1 };

enum class DescriptorResult : std::int32_t {
    Ok = 0,
    MalformedDescriptor,  // not in the format above, or larger than its bounds
    DigestMismatch,       // the digest line does not match the symbol lines
    UnknownLibrary,       // a library that is not in kInterfaceLibraries
    LibraryNotLoaded,     // a known library this process has not loaded
    LibraryUnreadable,    // the running library's file could not be read as a shared object
    MissingSymbols,       // the running library lacks symbols of the descriptor
    NotIdentical,         // consistent mode: the running library offers other symbols too
    InvalidMode,
};

// Names for the log ("Superset", "MissingSymbols"); an unknown value reads "Unknown(<n>)".
std::string ModeName(DescriptorMode mode);
std::string ResultName(DescriptorResult result);

// The descriptors the content carries, by file stem, and the libraries they describe. The game's
// module links against all three, so all three are running whenever it can load.
struct InterfaceLibrary {
    std::string_view descriptorName;  // as the content names the descriptor
    std::string_view libraryFile;     // the running library's file name
};
inline constexpr InterfaceLibrary kInterfaceLibraries[] = {
    {"mscorlib.dll", "libstdc++.so.6"},      // the language's standard library
    {"System.dll", "libplatform.so"},        // the engine
    {"System.Core.dll", "libframework.so"},  // the framework and its SDK layer
};

// Bounds on a descriptor, checked before anything is kept.
inline constexpr std::size_t kMaxDescriptorBytes = 32u << 20;
inline constexpr std::size_t kMaxSymbolLength = 16u << 10;

struct InterfaceDescriptor {
    std::string library;
    std::vector<std::string> symbols;  // sorted, no repeats
};

struct DescriptorCheck {
    DescriptorResult result = DescriptorResult::Ok;
    std::string detail;  // why, for the log; empty on success
};

// The descriptor text for a library offering symbols (sorted, no repeats). Throws
// std::invalid_argument for a symbol the format cannot hold.
std::string WriteInterfaceDescriptor(const InterfaceDescriptor& descriptor);

// Reads a descriptor as outside input. result is MalformedDescriptor or DigestMismatch when
// bytes are not one; descriptor is then empty.
struct ParsedDescriptor {
    DescriptorCheck check;
    InterfaceDescriptor descriptor;
};
ParsedDescriptor ParseInterfaceDescriptor(std::span<const std::uint8_t> bytes);

// What a library this process has loaded offers, read from its file. Throws HotUpdateError
// when libraryFile is not loaded or its file cannot be read.
InterfaceDescriptor RunningInterface(std::string_view libraryFile);

// Checks the running library a descriptor names against it.
DescriptorCheck CheckInterfaceDescriptor(std::span<const std::uint8_t> bytes, DescriptorMode mode);

// The modules this process has loaded. One per process (Instance); main thread only.
class HotUpdateRuntime {
  public:
    static HotUpdateRuntime& Instance();

    // Loads a module from its bytes exactly as given (an anonymous sealed memory file handed to
    // the dynamic loader) and runs its entry point with the engine's type registry. name labels
    // errors. Throws HotUpdateError for bytes that are not a whole shared object of this machine,
    // a loader failure (with the loader's text), a missing entry point, or an entry point that
    // throws; a module that was mapped stays loaded even then.
    void LoadModule(std::string_view name, std::span<const std::uint8_t> bytes);

    // The same as the free function, for callers holding the runtime.
    DescriptorCheck LoadInterfaceDescriptor(std::span<const std::uint8_t> bytes,
                                            DescriptorMode mode) const {
        return CheckInterfaceDescriptor(bytes, mode);
    }

    HotUpdateRuntime(const HotUpdateRuntime&) = delete;
    HotUpdateRuntime& operator=(const HotUpdateRuntime&) = delete;

  private:
    HotUpdateRuntime() = default;
    ~HotUpdateRuntime() = default;

    // Every mapped module is kept, its memory file open: the loader knows a module by the path
    // /proc/self/fd/<n>, and a reused number would hand back the earlier module.
    struct LoadedModule {
        std::string name;
        int memoryFile = -1;
        void* handle = nullptr;
    };
    std::vector<LoadedModule> modules_;
};

}  // namespace hotupdate
}  // namespace engine
