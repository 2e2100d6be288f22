#pragma once
// Bytes that stay valid while any view of them is held.

#include <memory>
#include <string_view>

namespace engine {

struct SharedBytes {
    std::shared_ptr<const void> owner;
    std::string_view bytes;
};

}  // namespace engine
