#include "platform/content/atomic_file.h"

#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace engine {

std::filesystem::path TemporaryBeside(const std::filesystem::path& destination) {
    return std::filesystem::path(destination).concat(".part-" + std::to_string(::getpid()));
}

void WriteFileAtomically(const std::filesystem::path& destination, const void* data,
                         std::size_t size) {
    auto temporary = TemporaryBeside(destination);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            throw std::runtime_error("Cannot write " + destination.string());
        }
    }
    std::error_code code;
    std::filesystem::rename(temporary, destination, code);
    if (code) {
        std::filesystem::remove(temporary, code);
        throw std::runtime_error("Cannot write " + destination.string() + ": " + code.message());
    }
}

}  // namespace engine
