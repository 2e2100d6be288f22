#pragma once
// A request for one file of a content update: into a partial file of the caller's, continued
// where an earlier try stopped, hashed on the way, bounded by the size its version file declares,
// and abandoned when it stops making progress. The caller checks the digest and stores the file.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/http.h"

namespace engine {

// A file request that makes no progress for this long fails as stalled.
inline constexpr double kDownloadTimeOutSeconds = 30;

// The most bytes a file declared to hold declaredBytes may have: room for a declared size rounded
// to whole kilobytes and for a builder that counts a little differently. 0 declares nothing and
// gets the generous cap of any request.
std::uint64_t FileSizeCap(std::uint64_t declaredBytes);

RequestOptions FileRequestOptions(const std::filesystem::path& partialFile,
                                  std::uint64_t declaredBytes);

// Starts the request; on success md5() is the whole file's and the file is partialFile.
std::shared_ptr<WebRequest> RequestFile(std::string address,
                                        const std::filesystem::path& partialFile,
                                        std::uint64_t declaredBytes);

}  // namespace engine
