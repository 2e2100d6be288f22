/*
 * Builds the request for one update file: a declared size becomes a byte cap, the cap joins the
 * other options, and RequestFile starts the request with them.
 */
#include "platform/http/file_request.h"

#include <limits>

namespace engine {

std::uint64_t FileSizeCap(std::uint64_t declaredBytes) {
    if (declaredBytes == 0) {
        return RequestOptions{}.sizeCap;
    }
    constexpr std::uint64_t kLeastMargin = 64 * 1024;
    // 800,000 declared bytes get a margin of 100,000 + 65,536, so a cap of 965,536.
    const std::uint64_t margin = declaredBytes / 8 + kLeastMargin;
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    // Compared by subtraction, as the sum could wrap round to a tiny cap.
    return declaredBytes > most - margin ? most : declaredBytes + margin;
}

RequestOptions FileRequestOptions(const std::filesystem::path& partialFile,
                                  std::uint64_t declaredBytes) {
    RequestOptions options;
    options.partialFile = partialFile;
    options.sizeCap = FileSizeCap(declaredBytes);
    options.stallSeconds = kDownloadTimeOutSeconds;
    options.computeMd5 = true;
    return options;
}

std::shared_ptr<WebRequest> RequestFile(std::string address,
                                        const std::filesystem::path& partialFile,
                                        std::uint64_t declaredBytes) {
    return WebRequest::Get(std::move(address), FileRequestOptions(partialFile, declaredBytes));
}

}  // namespace engine
