/*
 * Gathers entries in a map and writes them out as one zip container. Add checks each name and
 * takes over the bytes; Write builds the archive under a temporary name and renames it only after
 * libzip has closed it successfully. Write changes no entries, so it can be called again.
 */
#include "platform/content/zip_writer.h"

#include <zip.h>

#include <system_error>

#include "platform/content/atomic_file.h"
#include "platform/content/zip_archive.h"

namespace engine {

namespace {

// 1980-01-01 00:00, the first moment a zip timestamp can hold.
constexpr zip_uint16_t kDosTime = 0;
// The year since 1980 starts at bit 9, the month at bit 5 and the day at bit 0, giving 33.
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;

}  // namespace

void ZipWriter::Add(const std::string& name, std::string bytes, bool compress) {
    if (!IsSafeEntryName(name)) {
        throw ContentError("Unsafe entry name " + name);
    }
    entries_[name] = Entry{std::move(bytes), compress};
}

void ZipWriter::Write(const std::filesystem::path& path) const {
    auto temporary = TemporaryBeside(path);
    std::error_code ignored;
    // ZIP_EXCL refuses an existing file, so a leftover temporary would block the write.
    std::filesystem::remove(temporary, ignored);
    int code = 0;
    zip_t* archive = zip_open(temporary.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
    if (archive == nullptr) {
        throw ContentError("Cannot create " + path.string());
    }
    auto fail = [&](const std::string& what) {
        // The text is built before the discard, which frees the archive it is read from.
        std::string message =
            "Cannot write " + path.string() + ": " + what + ": " + zip_strerror(archive);
        zip_discard(archive);
        std::filesystem::remove(temporary, ignored);
        throw ContentError(message);
    };
    for (const auto& [name, entry] : entries_) {
        // The buffer is not copied: libzip reads it during zip_close, so entries_ must stay
        // unchanged until then.
        zip_source_t* source =
            zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        if (source == nullptr) {
            fail(name);
        }
        zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            fail(name);
        }
        auto at = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive, at, entry.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                     entry.compress ? 6 : 0) != 0 ||
            zip_file_set_dostime(archive, at, kDosTime, kDosDate, 0) != 0) {
            fail(name);
        }
    }
    // A failed close leaves the archive open, so fail can still discard it.
    if (zip_close(archive) != 0) {
        fail("close");
    }
    std::error_code renamed;
    std::filesystem::rename(temporary, path, renamed);
    // The archive is gone after closing, so fail cannot be used here.
    if (renamed) {
        std::filesystem::remove(temporary, ignored);
        throw ContentError("Cannot write " + path.string() + ": " + renamed.message());
    }
}

}  // namespace engine
