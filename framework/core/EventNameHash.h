#pragma once
// The hash a bus looks its event names up by: eight bytes at a time and inline, where the
// standard library hashes byte by byte out of line, which costs a short dispatch as much as
// several handler calls.

#include <cstddef>
#include <string_view>

#include "platform/text/word_hash.h"

struct EventNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept { return engine::HashWords(name); }
};
