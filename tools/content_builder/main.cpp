// build_content SOURCE_FOLDER OUTPUT_FOLDER --signing-key KEY_FILE [--version X.Y.Z]
// build_content --new-signing-key KEY_FILE
//   makes a key pair: KEY_FILE (the secret, owner-readable only) and KEY_FILE.pub, whose text is
//   the "updateSigningKey" of the framework settings; an existing file is never replaced.
#include <iostream>
#include <optional>
#include <string>

#include "platform/verify.h"
#include "tools/content_builder/content_builder.h"

namespace {

constexpr const char* kUsage =
    "usage: build_content SOURCE_FOLDER OUTPUT_FOLDER --signing-key KEY_FILE [--version X.Y.Z]\n"
    "       build_content --new-signing-key KEY_FILE\n";

struct Arguments {
    std::string source;
    std::string output;
    std::string signingKey;
    std::optional<std::string> version;
};

// Empty when the arguments are not a build's.
std::optional<Arguments> ParseBuild(int argc, char** argv) {
    if (argc < 3) {
        return std::nullopt;
    }
    Arguments arguments{argv[1], argv[2], {}, std::nullopt};
    for (int i = 3; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 >= argc) {
            return std::nullopt;
        }
        if (option == "--signing-key" && arguments.signingKey.empty()) {
            arguments.signingKey = argv[i + 1];
        } else if (option == "--version" && !arguments.version) {
            arguments.version = argv[i + 1];
        } else {
            return std::nullopt;
        }
    }
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 3 && std::string(argv[1]) == "--new-signing-key") {
            const auto key = engine::SigningKey::Generate();
            key.WriteKeyFiles(argv[2]);
            std::cout << "public key " << engine::PublicKeyText(key.publicKey()) << "\n";
            return 0;
        }
        const auto arguments = ParseBuild(argc, argv);
        if (!arguments) {
            std::cerr << kUsage;
            return 2;
        }
        auto built = content_builder::Build(arguments->source, arguments->output,
                                            arguments->signingKey, arguments->version);
        std::cout << "package " << built.package.string() << "\nserver folder "
                  << built.serverFolder.string() << "\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "build_content: " << error.what() << "\n";
        return 1;
    }
}
