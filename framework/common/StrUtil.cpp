/*
 * Expands composite format strings in one shared buffer and caches the decimal text of integers.
 * Format walks the format once from left to right: it copies plain text in runs, turns doubled
 * braces into single ones and lets the chosen FormatArg write each item. The helpers advance the
 * same index i, and syntax errors leave through Malformed. Each Format call empties sStrBuilder
 * first, so text built through StrBuilder must be copied before the next Format.
 */
#include "framework/common/StrUtil.h"

#include <charconv>
#include <cstdlib>

#include "platform/ui/utf8.h"

std::string StrUtil::sStrBuilder = [] {
    std::string builder;
    builder.reserve(4096);
    return builder;
}();
std::unordered_map<std::int32_t, std::string> StrUtil::sNumbers;

namespace {

[[noreturn]] void Malformed(std::string_view format, std::size_t position,
                            const std::string& problem) {
    throw FormatError("format \"" + std::string(format) + "\" at " + std::to_string(position) +
                      ": " + problem);
}

// Compares directly because std::isdigit is undefined for negative values, which UTF-8 bytes have
// where char is signed.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

void SkipBlanks(std::string_view format, std::size_t& i) {
    while (i < format.size() && format[i] == ' ') {
        ++i;
    }
}

// Reads the digits at i; Malformed when there are none or they overflow.
int ReadNumber(std::string_view format, std::size_t& i, const char* what) {
    const std::size_t start = i;
    while (i < format.size() && IsDigit(format[i])) {
        ++i;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(format.data() + start, format.data() + i, value);
    // Digits that overflow int show up in error. The cap of 1000000 holds for indexes and widths
    // alike and bounds the padding one item can ask for.
    if (start == i || error != std::errc() || end != format.data() + i || value > 1000000) {
        Malformed(format, start, std::string("expected ") + what);
    }
    return value;
}

}  // namespace

std::string& StrUtil::StrBuilder() {
    sStrBuilder.clear();
    return sStrBuilder;
}

std::string StrUtil::Format(std::string_view format, std::span<const FormatArg> args) {
    std::string& out = StrBuilder();
    std::string item;
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        // An item consumes its own closing brace further down, so a '}' met here is outside any
        // item and must be doubled.
        if (c == '}') {
            if (i + 1 < format.size() && format[i + 1] == '}') {
                out += '}';
                i += 2;
                continue;
            }
            Malformed(format, i, "a lone '}'");
        }
        if (c != '{') {
            // The current character is no brace, so the next one lies beyond i and the loop moves
            // forward.
            const std::size_t next = format.find_first_of("{}", i);
            const std::size_t end = next == std::string_view::npos ? format.size() : next;
            out.append(format.substr(i, end - i));
            i = end;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        // Keeps the position of the '{' for error messages while i moves on to the index.
        const std::size_t open = i++;
        const int index = ReadNumber(format, i, "an argument index");
        if (static_cast<std::size_t>(index) >= args.size()) {
            Malformed(format, open,
                      "argument " + std::to_string(index) + " does not exist (" +
                          std::to_string(args.size()) + " given)");
        }
        SkipBlanks(format, i);
        int width = 0;
        if (i < format.size() && format[i] == ',') {
            ++i;
            SkipBlanks(format, i);
            const bool left = i < format.size() && format[i] == '-';
            i += left ? 1 : 0;
            width = ReadNumber(format, i, "a width");
            // The sign carries the alignment: "{0,-5}" gives -5, which pads on the right.
            width = left ? -width : width;
            SkipBlanks(format, i);
        }
        std::string_view itemFormat;
        if (i < format.size() && format[i] == ':') {
            const std::size_t close = format.find('}', i);
            if (close == std::string_view::npos) {
                Malformed(format, open, "'{' without '}'");
            }
            // The item format runs to the first '}' and so cannot contain one. In "{0:0.00}" the
            // ':' is at 2 and the '}' at 7, which gives the 4 characters "0.00".
            itemFormat = format.substr(i + 1, close - i - 1);
            i = close;
        }
        // Also catches stray characters after the index or width, as in "{0x}".
        if (i >= format.size() || format[i] != '}') {
            Malformed(format, open, "'{' without '}'");
        }
        ++i;
        // Without a width the argument writes straight into the result; padding needs the item's
        // length first, so that path goes through item.
        if (width == 0) {
            args[static_cast<std::size_t>(index)].AppendTo(out, itemFormat);
            continue;
        }
        item.clear();
        args[static_cast<std::size_t>(index)].AppendTo(item, itemFormat);
        // The width counts characters (code points), not bytes.
        const std::size_t length = engine::utf8::Length(item);
        const std::size_t wanted = static_cast<std::size_t>(std::abs(width));
        // The width is a minimum and cuts nothing. For width 5, "abc" gets 2 blanks and a text of
        // 8 characters gets 0; the test keeps the unsigned subtraction from wrapping around.
        const std::size_t pad = wanted > length ? wanted - length : 0;
        if (width > 0) {
            out.append(pad, ' ');
        }
        out += item;
        if (width < 0) {
            out.append(pad, ' ');
        }
    }
    // out refers to the shared builder, so the caller receives a copy that later calls leave
    // alone.
    return out;
}

const std::string& StrUtil::ToStr(std::int32_t number) {
    auto found = sNumbers.find(number);
    if (found == sNumbers.end()) {
        found = sNumbers.emplace(number, std::to_string(number)).first;
    }
    // References to unordered_map elements survive rehashing and no entry is erased, so the
    // returned text stays valid as the cache grows.
    return found->second;
}
