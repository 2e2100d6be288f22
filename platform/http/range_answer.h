#pragma once
// What a request that continues a partial file makes of the server's answer: the answer either
// carries the rest of the file, the whole file, or nothing usable.

#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

// The value of a Content-Range header, "bytes first-last/total" (total "*" when unknown).
struct ContentRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::optional<std::uint64_t> total;
};

// Nothing for a value that is not a single byte range with last >= first and last < total.
std::optional<ContentRange> ParseContentRange(std::string_view value);

enum class RangeAnswer {
    Append,     // 206 with the bytes from the kept end to the end of the file
    StartOver,  // 200: the whole file; the kept bytes go
    Refetch,    // the range was refused (416) or another range came: ask again without a range
    Redirect,   // 3xx: its body is not the file's
    Refuse,     // an error status, or an answer no request of this kind should get
};

// status is a final status (not 1xx); kept is where the asked range starts, 0 when none was
// asked. A range that comes back is only taken when it runs from kept to the end of the file.
RangeAnswer AnswerToRange(long status, const std::optional<ContentRange>& range,
                          std::uint64_t kept);

}  // namespace engine
