/*
 * Converts between version file text and entries, and indexes entries by name. After the version
 * line, each entry line holds name, digest, size and first-package flag; Parse and
 * FirstPackageNames pass over lines that do not split into these or whose name is unusable.
 * VersionDigests owns its entries and a slot table of positions into them, so Of has to store the
 * entries before filling the table. Find and PositionsOf then probe it with the same hash
 * function.
 */
#include "framework/startup/VersionFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>

#include "framework/startup/ReservedNames.h"
#include "platform/content/zip_archive.h"
#include "platform/log.h"
#include "platform/text/word_hash.h"

namespace {

// The white space a decimal field may carry around its number.
bool IsFieldWhite(char c) {
    // The range from tab to carriage return lets a flag from a line ended by CR LF parse: "1" plus
    // a carriage return still gives 1.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Calls take(lineNumber, line) for each line after the first; the line number counts from 1.
template <class Take>
void ForEachLineAfterFirst(std::string_view text, Take take) {
    // Each line feed opens a line, even the last one of the text, so a text ending in a line feed
    // yields a final empty line. Text without a line feed yields none.
    std::size_t start = text.find('\n');
    for (std::size_t number = 2; start != std::string_view::npos; ++number) {
        ++start;
        const std::size_t end = text.find('\n', start);
        take(number, text.substr(start, end == std::string_view::npos ? end : end - start));
        start = end;
    }
}

// The number of line feeds, a line at a time: a byte-wise count costs more than the parse.
std::size_t CountLineFeeds(std::string_view text) {
    std::size_t count = 0;
    const char* const end = text.data() + text.size();
    for (const char* at = text.data(); at != end; ++count) {
        at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
        // Leaving here skips the increment, so a tail without a line feed is not counted.
        if (at == nullptr) {
            break;
        }
        ++at;
    }
    return count;
}

// The four fields of a line split on single blanks; false when it has another number of fields.
// The last two fields, short in every version file, are found from the line's end.
bool SplitFour(std::string_view line, std::array<std::string_view, 4>& fields) {
    const std::size_t first = line.find(' ');
    if (first == std::string_view::npos) {
        return false;
    }
    // For "ab cd 7 1", first is 2, last stops at 8 and beforeLast at 6, which gives the fields
    // "ab", "cd", "7" and "1". With only three fields, beforeLast runs down to first + 1 and the
    // line is refused.
    std::size_t last = line.size();
    while (last > first + 1 && line[last - 1] != ' ') {
        --last;
    }
    std::size_t beforeLast = last - 1;
    while (beforeLast > first + 1 && line[beforeLast - 1] != ' ') {
        --beforeLast;
    }
    // Blanks at first < beforeLast - 1 < last - 1, and none in the digest between them.
    if (beforeLast <= first + 1) {
        return false;
    }
    fields[0] = line.substr(0, first);
    fields[1] = line.substr(first + 1, beforeLast - 2 - first);
    fields[2] = line.substr(beforeLast, last - 1 - beforeLast);
    fields[3] = line.substr(last);
    // A fifth field would leave its blank inside the digest, as the outer fields are cut at the
    // outermost blanks.
    return fields[1].find(' ') == std::string_view::npos;
}

// A name as a log line can show it: bytes outside printable ASCII as \xNN.
std::string Printable(std::string_view name) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped too, so that a name spelling out an escape cannot be mistaken
        // for the byte it stands for.
        if (byte < 0x20 || byte == 0x7f || c == '\\') {
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0xf];
        } else {
            shown += c;
        }
    }
    return shown;
}

// True for a name that may be used as a path; an unsafe one, or one of the updater's own, is
// logged with its line.
bool IsUsableName(std::size_t lineNumber, std::string_view name) {
    const char* fault = !engine::IsSafeEntryName(name) ? "unsafe"
                        : IsReservedContentName(name)  ? "reserved"
                                                       : nullptr;
    if (fault == nullptr) {
        return true;
    }
    engine::Log::Warning("Version file line " + std::to_string(lineNumber) + ": " + fault +
                         " file name \"" + Printable(name) + "\" ignored");
    return false;
}

}  // namespace

// Accepts blanks, one optional sign, digits and blanks again; everything else, out-of-range
// numbers included, gives 0, which callers cannot tell from a real 0.
std::int32_t VersionFile::ParseInt(std::string_view field) {
    std::size_t i = 0;
    while (i < field.size() && IsFieldWhite(field[i])) {
        ++i;
    }
    bool negative = false;
    if (i < field.size() && (field[i] == '-' || field[i] == '+')) {
        negative = field[i] == '-';
        ++i;
    }
    // Accumulated as a magnitude that stops growing past the 32-bit range.
    const std::int64_t limit =
        negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                 : std::numeric_limits<std::int32_t>::max();
    std::int64_t magnitude = 0;
    const std::size_t digitsStart = i;
    while (i < field.size() && field[i] >= '0' && field[i] <= '9') {
        magnitude = magnitude * 10 + (field[i] - '0');
        if (magnitude > limit) {
            return 0;
        }
        ++i;
    }
    if (i == digitsStart) {
        return 0;
    }
    while (i < field.size() && IsFieldWhite(field[i])) {
        ++i;
    }
    if (i != field.size()) {
        return 0;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

VersionFileContent VersionFile::Parse(std::string_view text) {
    VersionFileContent content;
    content.version = std::string(FirstLine(text));
    // There is one line feed per line after the first, so the entries never outgrow this
    // reservation.
    content.entries.reserve(CountLineFeeds(text));
    ForEachLineAfterFirst(text, [&](std::size_t number, std::string_view line) {
        std::array<std::string_view, 4> fields;
        if (!SplitFour(line, fields)) {
            return;
        }
        if (!IsUsableName(number, fields[0])) {
            // Refused names are kept for the caller, whereas a line that does not split leaves no
            // trace.
            content.rejectedNames.emplace_back(fields[0]);
            return;
        }
        content.entries.push_back(DownloadDataEntity{
            .FullName = std::string(fields[0]),
            .MD5 = std::string(fields[1]),
            .Size = ParseInt(fields[2]),
            .IsFristData = ParseInt(fields[3]) == 1,
        });
    });
    return content;
}

std::string_view VersionFile::FirstLine(std::string_view text) {
    return text.substr(0, text.find('\n'));
}

// Writes its own line feed, so entries can be appended one after another to a text that already
// ends in one. A name or digest containing a blank would not split into four fields when read
// back.
void VersionFile::AppendLine(std::string& text, const DownloadDataEntity& entry) {
    text += entry.FullName;
    text += ' ';
    text += entry.MD5;
    text += ' ';
    text += std::to_string(entry.Size);
    text += entry.IsFristData ? " 1\n" : " 0\n";
}

std::string VersionFile::Format(std::string_view version,
                                const std::vector<DownloadDataEntity>& entries) {
    std::string text(version);
    text += '\n';
    for (const DownloadDataEntity& entry : entries) {
        AppendLine(text, entry);
    }
    return text;
}

// Counts lines whether or not they would parse, including the empty one after a final line feed.
std::size_t VersionFile::LinesAfterFirst(std::string_view text) {
    std::size_t count = 0;
    ForEachLineAfterFirst(text, [&](std::size_t, std::string_view) { ++count; });
    return count;
}

std::vector<std::string> VersionFile::FirstPackageNames(std::string_view text) {
    std::vector<std::string> names;
    ForEachLineAfterFirst(text, [&](std::size_t number, std::string_view line) {
        std::array<std::string_view, 4> fields;
        // The name is checked last, so only first-package lines can cause a warning.
        if (SplitFour(line, fields) && fields[3] == "1" && IsUsableName(number, fields[0])) {
            names.emplace_back(fields[0]);
        }
    });
    return names;
}

// Hashes each name eight steps before at uses it, giving the prefetched slot time to reach the
// cache. The loop runs eight steps past count to drain the ring: with count 3, at runs at i = 8, 9
// and 10 for positions 0, 1 and 2. Positions arrive in ascending order, which Of relies on.
template <class Name, class At>
void VersionDigests::HashedAhead(std::size_t count, Name name, At at) const {
    constexpr std::size_t kAhead = 8;
    std::array<std::size_t, kAhead> hashes{};
    for (std::size_t i = 0; i < count + kAhead; ++i) {
        // The hash of i - kAhead is taken before the hash of i replaces it.
        if (i >= kAhead) {
            at(i - kAhead, hashes[i % kAhead]);
        }
        if (i < count) {
            const std::size_t hash = engine::HashWords(name(i));
            hashes[i % kAhead] = hash;
            slots_.Prefetch(hash);
        }
    }
}

VersionDigests VersionDigests::Of(std::vector<DownloadDataEntity> entries) {
    VersionDigests digests;
    // Slots hold 32-bit positions, and kEmpty is reserved to mark a free one.
    if (entries.size() >= NameSlots::kEmpty) {
        throw std::length_error("A version file of more than 2^32 lines");
    }
    digests.entries_ = std::move(entries);
    digests.slots_ = NameSlots(digests.entries_.size());
    digests.order_.reserve(digests.entries_.size());
    const std::vector<DownloadDataEntity>& held = digests.entries_;
    digests.HashedAhead(
        held.size(), [&](std::size_t i) -> std::string_view { return held[i].FullName; },
        [&](std::size_t i, std::size_t hash) {
            // An occupied slot here already holds this name, so overwriting its position makes the
            // last entry win, while order_ keeps the order of first appearance. Names a, b, a
            // leave a at position 2 and b at 1, with a's slot first in order_.
            const std::size_t at = digests.SlotOf(held[i].FullName, hash);
            NameSlots::Slot& slot = digests.slots_[at];
            if (slot.position == NameSlots::kEmpty) {
                slot.tag = NameSlots::TagOf(hash);
                digests.order_.push_back(at);
            }
            slot.position = static_cast<std::uint32_t>(i);
        });
    return digests;
}

// The hash must come from engine::HashWords, as in Of, or the search would start at the wrong
// slot. For an unknown name the result is the empty slot where it would go.
std::size_t VersionDigests::SlotOf(std::string_view name, std::size_t hash) const {
    return slots_.Find(hash,
                       [&](std::uint32_t position) { return entries_[position].FullName == name; });
}

// The pointer leads into entries_, so it is valid only while those stay in place.
const DownloadDataEntity* VersionDigests::Find(std::string_view name) const {
    if (slots_.empty()) {
        return nullptr;
    }
    const NameSlots::Slot& slot = slots_[SlotOf(name, engine::HashWords(name))];
    return slot.position == NameSlots::kEmpty ? nullptr : &entries_[slot.position];
}

// The result runs parallel to the given entries. Against an index of a, b, a, the names b, c, a
// give 1, kNowhere and 2.
std::vector<std::size_t> VersionDigests::PositionsOf(
    const std::vector<DownloadDataEntity>& entries) const {
    std::vector<std::size_t> positions(entries.size(), kNowhere);
    if (slots_.empty()) {
        return positions;
    }
    HashedAhead(
        entries.size(), [&](std::size_t i) -> std::string_view { return entries[i].FullName; },
        [&](std::size_t i, std::size_t hash) {
            const NameSlots::Slot& slot = slots_[SlotOf(entries[i].FullName, hash)];
            if (slot.position != NameSlots::kEmpty) {
                positions[i] = slot.position;
            }
        });
    return positions;
}
