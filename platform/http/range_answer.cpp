/*
 * Reads a Content-Range value and decides from it, the status and the kept size what may be done
 * with a response's body. Only a range that is known to complete the file is appended.
 */
#include "platform/http/range_answer.h"

#include "platform/http/ascii_text.h"

namespace engine {

std::optional<ContentRange> ParseContentRange(std::string_view value) {
    value = TrimBlanks(value);
    if (!StartsWithNoCase(value, "bytes ")) {
        return std::nullopt;
    }
    value = TrimBlanks(value.substr(6));
    const std::size_t dash = value.find('-');
    const std::size_t slash = value.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) {
        return std::nullopt;
    }
    const auto first = ParseDecimal(value.substr(0, dash));
    const auto last = ParseDecimal(value.substr(dash + 1, slash - dash - 1));
    if (!first || !last || *last < *first) {
        return std::nullopt;
    }
    ContentRange range{*first, *last, std::nullopt};
    const std::string_view total = value.substr(slash + 1);
    if (total != "*") {
        range.total = ParseDecimal(total);
        if (!range.total || *range.total <= *last) {
            return std::nullopt;
        }
    }
    return range;
}

RangeAnswer AnswerToRange(long status, const std::optional<ContentRange>& range,
                          std::uint64_t kept) {
    const bool asked = kept > 0;
    switch (status) {
        case 200:
            return RangeAnswer::StartOver;
        case 206:
            // With 500 kept, "bytes 500-999/1000" is appended and "bytes 500-799/1000" is not. The
            // sum cannot overflow, as last is below total.
            if (range && range->first == kept && range->total && range->last + 1 == *range->total) {
                return RangeAnswer::Append;
            }
            // Refetching needs an asked range, so a request for the whole file cannot be sent
            // round again.
            return asked ? RangeAnswer::Refetch : RangeAnswer::Refuse;
        case 416:
            return asked ? RangeAnswer::Refetch : RangeAnswer::Refuse;
        default:
            return status >= 300 && status < 400 ? RangeAnswer::Redirect : RangeAnswer::Refuse;
    }
}

}  // namespace engine
