#include "framework/startup/ReservedNames.h"

#include <algorithm>
#include <array>

#include "framework/startup/ContentStore.h"
#include "framework/startup/VersionFile.h"
#include "framework/startup/VersionRecord.h"
#include "platform/http/body_folder.h"
#include "platform/text/ascii_case.h"
#include "platform/verify.h"

namespace {

// Without allocating: every version-file line is checked, and a file may hold 100,000.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           engine::EqualIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           engine::EqualIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

// The first segment of a name that is the updater's: a file it keeps, or a folder it owns.
bool IsReservedTopLevel(std::string_view segment) {
    const std::array<std::string_view, 3> names = {
        VersionFile::kFileName,
        VersionFile::kNoFristPageFileName,
        engine::BodyFolders::kFolderName,
    };
    for (const std::string_view name : names) {
        if (engine::EqualIgnoringAsciiCase(segment, name)) {
            return true;
        }
    }
    // The server version file's signature.
    return segment.size() == VersionFile::kFileName.size() + engine::kSignatureSuffix.size() &&
           StartsWithIgnoringCase(segment, VersionFile::kFileName) &&
           EndsWithIgnoringCase(segment, engine::kSignatureSuffix);
}

// A segment the content store makes on its own, at any depth.
bool IsStoreSegment(std::string_view segment) {
    return StartsWithIgnoringCase(segment, ContentStore::kTemporaryPrefix) ||
           StartsWithIgnoringCase(segment, ContentStore::kPartialFolder);
}

}  // namespace

bool IsReservedContentName(std::string_view fullName) {
    if (EndsWithIgnoringCase(fullName, VersionRecord::kJournalSuffix) ||
        IsReservedTopLevel(fullName.substr(0, fullName.find('/')))) {
        return true;
    }
    // The store's segments start with a dot: only those segments are compared, found by their
    // dots, which a name holds few of.
    static_assert(ContentStore::kTemporaryPrefix.starts_with('.') &&
                  ContentStore::kPartialFolder.starts_with('.'));
    for (std::size_t start = fullName.find('.'); start != std::string_view::npos;
         start = fullName.find('.', start + 1)) {
        if (start > 0 && fullName[start - 1] != '/') {
            continue;
        }
        const std::size_t end = std::min(fullName.find('/', start), fullName.size());
        if (IsStoreSegment(fullName.substr(start, end - start))) {
            return true;
        }
    }
    return false;
}
