#include "framework/startup/ReservedNames.h"

#include <algorithm>
#include <array>
#include <string>

#include "framework/startup/ContentStore.h"
#include "framework/startup/VersionFile.h"
#include "framework/startup/VersionRecord.h"
#include "platform/http/body_folder.h"
#include "platform/text/ascii_case.h"
#include "platform/verify.h"

namespace {

// The first segment of a name that is the updater's: a file it keeps, or a folder it owns.
bool IsReservedTopLevel(std::string_view segment) {
    const std::string serverSignature =
        std::string(VersionFile::kFileName) + std::string(engine::kSignatureSuffix);
    const std::array<std::string_view, 4> names = {
        VersionFile::kFileName,
        VersionFile::kNoFristPageFileName,
        serverSignature,
        engine::BodyFolders::kFolderName,
    };
    for (const std::string_view name : names) {
        if (engine::EqualIgnoringAsciiCase(segment, name)) {
            return true;
        }
    }
    return false;
}

// A segment the content store makes on its own, at any depth.
bool IsStoreSegment(std::string_view folded) {
    return folded.starts_with(engine::FoldedAscii(ContentStore::kTemporaryPrefix)) ||
           folded.starts_with(engine::FoldedAscii(ContentStore::kPartialFolder));
}

}  // namespace

bool IsReservedContentName(std::string_view fullName) {
    const std::string folded = engine::FoldedAscii(fullName);
    if (std::string_view(folded).ends_with(engine::FoldedAscii(VersionRecord::kJournalSuffix))) {
        return true;
    }
    if (IsReservedTopLevel(fullName.substr(0, fullName.find('/')))) {
        return true;
    }
    for (std::size_t start = 0; start <= folded.size();) {
        const std::size_t end = std::min(folded.find('/', start), folded.size());
        if (IsStoreSegment(std::string_view(folded).substr(start, end - start))) {
            return true;
        }
        start = end + 1;
    }
    return false;
}
