#pragma once
// The version-file text format shared by the package, local and server version files and the
// non-first-package record: line 1 the version, then one line per file, "FullName MD5 Size
// IsFristData", lines separated by a line feed. Pure text handling, no I/O.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/startup/DownloadDataEntity.h"
#include "framework/startup/NameSlots.h"

// What one version file holds. Lines after the first that do not split into exactly four fields
// are skipped; lines whose FullName could leave the data folder or names one of the updater's own
// files (IsReservedContentName) are kept out of entries.
struct VersionFileContent {
    std::string version;
    std::vector<DownloadDataEntity> entries;
    // The unsafe and reserved names met, in file order: logged, never to be used as a path.
    std::vector<std::string> rejectedNames;
};

class VersionFile {
  public:
    static constexpr std::string_view kFileName = "VersionFile.txt";
    static constexpr std::string_view kNoFristPageFileName = "NoFristPageVersionFile.txt";

    // Each unsafe or reserved FullName is logged as a warning with its line number.
    static VersionFileContent Parse(std::string_view text);
    // The text up to the first line feed.
    static std::string_view FirstLine(std::string_view text);
    // The version, a line feed, then FormatLine of each entry.
    static std::string Format(std::string_view version,
                              const std::vector<DownloadDataEntity>& entries);
    // "{0} {1} {2} {3}\n" of FullName, MD5, Size and IsFristData as 1 or 0.
    static void AppendLine(std::string& text, const DownloadDataEntity& entry);

    // The number of lines after the first, an empty last line included: the unpack's count.
    static std::size_t LinesAfterFirst(std::string_view text);
    // The safe names of the lines whose fourth field is the text "1" itself, in file order: the
    // files the unpack copies out of the app package.
    static std::vector<std::string> FirstPackageNames(std::string_view text);

    // A decimal 32-bit integer as a field holds it: blanks around, a sign, digits; 0 when the
    // field is not such a number or does not fit.
    static std::int32_t ParseInt(std::string_view field);
};

// Name -> digest of a version file's entries, in the order the names first appear; a later
// entry with the same name replaces the digest of the earlier one in its place. Names compare
// exactly (case-sensitive). Holds the entries it was made of.
class VersionDigests {
  public:
    static VersionDigests Of(std::vector<DownloadDataEntity> entries);

    // The last entry named name (its MD5 is the map's digest), or nullptr.
    const DownloadDataEntity* Find(std::string_view name) const;
    std::size_t size() const { return order_.size(); }
    // Every entry it was made of, duplicates included, in file order.
    const std::vector<DownloadDataEntity>& entries() const { return entries_; }
    // Calls visit(name, digest) for each name in map order.
    template <class Visit>
    void ForEach(Visit visit) const {
        ForEachLast([&](std::size_t position) {
            const DownloadDataEntity& last = entries_[position];
            visit(last.FullName, last.MD5);
        });
    }
    // Calls visit(position) with the position in entries() of each name's last entry, in map
    // order.
    template <class Visit>
    void ForEachLast(Visit visit) const {
        for (const std::size_t slot : order_) {
            visit(static_cast<std::size_t>(slots_[slot].position));
        }
    }

    static constexpr std::size_t kNowhere = static_cast<std::size_t>(-1);
    // For each of entries, the position in entries() of the last entry of its name, or kNowhere:
    // Find of each FullName, looked up several names ahead.
    std::vector<std::size_t> PositionsOf(const std::vector<DownloadDataEntity>& entries) const;

  private:
    // The slot of name, or the empty slot where it would go; a slot's position is that of the
    // name's last entry.
    std::size_t SlotOf(std::string_view name, std::size_t hash) const;
    // Calls at(i, hash) for i from 0 to count - 1 with the hash of name(i), which is computed and
    // whose slot is fetched some names ahead, so that the table's cache misses overlap.
    template <class Name, class At>
    void HashedAhead(std::size_t count, Name name, At at) const;

    std::vector<DownloadDataEntity> entries_;
    // The slot of each name, in the order the names first appear.
    std::vector<std::size_t> order_;
    NameSlots slots_;
};
