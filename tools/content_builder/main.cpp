// build_content SOURCE_FOLDER OUTPUT_FOLDER [--version X.Y.Z]
#include <iostream>
#include <optional>
#include <string>

#include "tools/content_builder/content_builder.h"

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--version")) {
        std::cerr << "usage: build_content SOURCE_FOLDER OUTPUT_FOLDER [--version X.Y.Z]\n";
        return 2;
    }
    std::optional<std::string> version;
    if (argc == 5) {
        version = argv[4];
    }
    try {
        auto built = content_builder::Build(argv[1], argv[2], version);
        std::cout << "package " << built.package.string() << "\nserver folder "
                  << built.serverFolder.string() << "\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "build_content: " << error.what() << "\n";
        return 1;
    }
}
