#pragma once
// Where a call was made, taken by a defaulted argument: the file and line of whoever called the
// function that declares it. std::source_location needs a builtin that the fuzz build's compiler
// lacks; these two builtins are in every compiler the project builds with.

#include <cstdint>

namespace engine {

class SourceLocation {
  public:
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            std::uint_least32_t line = __builtin_LINE()) noexcept {
        return SourceLocation(file, line);
    }

    constexpr SourceLocation() noexcept = default;

    constexpr const char* file_name() const noexcept { return file_; }
    constexpr std::uint_least32_t line() const noexcept { return line_; }

  private:
    constexpr SourceLocation(const char* file, std::uint_least32_t line) noexcept
        : file_(file), line_(line) {}

    const char* file_ = "";
    std::uint_least32_t line_ = 0;
};

}  // namespace engine
