// Build step: writes the interface descriptor of every library the game's module builds against,
// as this build's libraries offer it, into a folder.
//   write_interface_descriptors <output folder> <library to load first>...
#include <dlfcn.h>

#include <filesystem>
#include <iostream>

#include "platform/content/atomic_file.h"
#include "platform/hotupdate.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: write_interface_descriptors <output folder> <library>...\n";
        return 2;
    }
    try {
        for (int index = 2; index < argc; ++index) {
            if (dlopen(argv[index], RTLD_NOW | RTLD_GLOBAL) == nullptr) {
                std::cerr << "cannot load " << argv[index] << ": " << dlerror() << "\n";
                return 1;
            }
        }
        const std::filesystem::path folder(argv[1]);
        std::filesystem::create_directories(folder);
        for (const auto& library : engine::hotupdate::kInterfaceLibraries) {
            const std::string text = engine::hotupdate::WriteInterfaceDescriptor(
                engine::hotupdate::RunningInterface(library.libraryFile));
            engine::WriteFileAtomically(folder / (std::string(library.descriptorName) + ".bytes"),
                                        text.data(), text.size());
        }
    } catch (const std::exception& error) {
        std::cerr << "write_interface_descriptors: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
