/*
 * Opens zip containers from a file or from memory through libzip, and judges whether entry names
 * are fit for use. Either constructor leaves an open archive in the handle or throws ContentError,
 * so the other methods use it without checking. ReadChunks does the reading, and Read gathers its
 * chunks into one string under a size limit. IsSafeEntryName needs no archive.
 */
#include "platform/content/zip_archive.h"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/content/mapped_zip.h"
#include "platform/files/regular_file.h"
#include "platform/text/byte_masks.h"

namespace engine {

namespace {

// Compares the whole part, so names such as "..." or ".hidden" pass.
bool IsNamePart(std::string_view part) {
    return !part.empty() && part != "." && part != "..";
}

// A blank splits a version-file line; a control character (NUL included) has no place in a path.
bool IsRefusedByte(unsigned char byte) {
    // The parameter is unsigned so that UTF-8 bytes from 0x80 up compare above the blank and pass.
    return byte <= ' ' || byte == '\\' || byte == 0x7f;
}

}  // namespace

bool IsSafeEntryName(std::string_view name) {
    // One pass, eight bytes a step where words are little-endian: version files check every
    // name, and a file may hold 100,000. A leading '/' makes the first part empty.
    std::size_t start = 0;
    // Both loops share i and start, where start is the first byte of the part being read. In
    // "a/../b" the slash at 1 ends "a" and moves start to 2, then the slash at 4 ends ".." and the
    // name is refused.
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + sizeof(std::uint64_t) <= name.size(); i += sizeof(std::uint64_t)) {
            std::uint64_t word;
            std::memcpy(&word, name.data() + i, sizeof word);
            // Must refuse the same bytes as IsRefusedByte, or a name's verdict would depend on
            // where a byte falls.
            if ((BytesBelow(word, '!') | BytesEqual(word, '\\') | BytesEqual(word, 0x7f)) != 0) {
                return false;
            }
            for (std::uint64_t slashes = BytesEqual(word, '/'); slashes != 0;
                 slashes &= slashes - 1) {
                // The lowest byte of a little-endian word is its first character, so a lowest mark
                // within bits 16 to 23 gives offset 2. The part is cut from name, not from word,
                // because it may have begun in an earlier word.
                const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(slashes)) / 8;
                if (!IsNamePart(name.substr(start, at - start))) {
                    return false;
                }
                start = at + 1;
            }
        }
    }
    // Takes the last bytes that fill no word, or the whole name where words are not little-endian.
    for (; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte == '/') {
            if (!IsNamePart(name.substr(start, i - start))) {
                return false;
            }
            start = i + 1;
        } else if (IsRefusedByte(byte)) {
            return false;
        }
    }
    // The last part has no slash after it to trigger the check. This also refuses an empty name
    // and one ending in '/'.
    return IsNamePart(name.substr(start));
}

// Kept on the heap so that moving a ZipArchive leaves bytes at the same address, which libzip
// still points to. The destructor's body runs before bytes is destroyed, so the archive is
// discarded while its buffer exists.
struct ZipArchive::Handle {
    zip_t* archive = nullptr;
    std::string bytes;  // the container, when it is held in memory
    ~Handle() {
        if (archive != nullptr) {
            zip_discard(archive);
        }
    }
};

namespace {

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

ZipArchive::ZipArchive(const std::filesystem::path& path)
    : path_(path), handle_(std::make_unique<Handle>()) {
    int descriptor = -1;
    try {
        descriptor = RegularFile(path).Release();
    } catch (const std::runtime_error& error) {
        throw ContentError(error.what());
    }
    int code = 0;
    handle_->archive = zip_fdopen(descriptor, ZIP_CHECKCONS, &code);
    if (handle_->archive == nullptr) {
        ::close(descriptor);  // the archive owns it only once it opened
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string message = "Cannot open " + path.string() + ": " + zip_error_strerror(&error);
        zip_error_fini(&error);
        throw ContentError(message);
    }
}

ZipArchive::ZipArchive(std::string bytes, const std::string& label)
    : path_(label), handle_(std::make_unique<Handle>()) {
    // The bytes move into place before their address is taken, as moving a short string changes
    // where its characters lie.
    handle_->bytes = std::move(bytes);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(handle_->bytes.data(), handle_->bytes.size(), 0, &error);
    if (source != nullptr) {
        handle_->archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (handle_->archive == nullptr) {
            // The archive takes over the source only when opening succeeds; after a failure it is
            // still ours to free.
            zip_source_free(source);
        }
    }
    if (handle_->archive == nullptr) {
        std::string message = "Cannot open " + label + ": " + zip_error_strerror(&error);
        zip_error_fini(&error);
        throw ContentError(message);
    }
    zip_error_fini(&error);
}

// Defaulted here, where Handle is complete, as unique_ptr needs to delete it. A moved-from archive
// has no handle and may only be destroyed or assigned to.
ZipArchive::~ZipArchive() = default;
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;

std::vector<std::string> ZipArchive::EntryNames() const {
    std::vector<std::string> names;
    zip_int64_t count = zip_get_num_entries(handle_->archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        if (const char* name = zip_get_name(handle_->archive, static_cast<zip_uint64_t>(i), 0)) {
            names.emplace_back(name);
        }
    }
    return names;
}

bool ZipArchive::Has(std::string_view name) const {
    return zip_name_locate(handle_->archive, std::string(name).c_str(), 0) >= 0;
}

bool ZipArchive::ReadChunks(
    std::string_view name,
    const std::function<bool(const char*, std::size_t, std::uint64_t)>& sink) const {
    std::string entry(name);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(handle_->archive, entry.c_str(), 0, &stat) != 0) {
        throw ContentError("No entry " + entry + " in " + path_.string());
    }
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen(handle_->archive, entry.c_str(), 0));
    if (!file) {
        throw ContentError("Cannot read " + entry + " in " + path_.string() + ": " +
                           zip_strerror(handle_->archive));
    }
    // The buffer is reused for each chunk, so sink must copy what it wants to keep. An empty entry
    // never reaches sink and returns true.
    std::vector<char> buffer(std::size_t{1} << 16);
    for (;;) {
        zip_int64_t read = zip_fread(file.get(), buffer.data(), buffer.size());
        // Damage can surface after earlier chunks were delivered, so what sink gathered counts
        // only once the call returns true.
        if (read < 0) {
            throw ContentError("Damaged entry " + entry + " in " + path_.string() + ": " +
                               zip_file_strerror(file.get()));
        }
        if (read == 0) {
            return true;
        }
        if (!sink(buffer.data(), static_cast<std::size_t>(read), stat.size)) {
            return false;
        }
    }
}

std::string ZipArchive::Read(std::string_view name) const {
    std::string out;
    ReadChunks(name, [&](const char* data, std::size_t size, std::uint64_t total) {
        // The declared size is only a hint until the data backs it.
        if (out.empty()) {
            // An entry declaring 4 GiB reserves just 1 MiB at first, one declaring 300 bytes
            // reserves 300.
            out.reserve(std::min<std::uint64_t>(total, std::uint64_t{1} << 20));
        }
        // Counts the bytes that really arrive, before appending them, so a false declared size
        // cannot get past the limit.
        if (out.size() + size > MappedZip::kMostEntryBytes) {
            throw ContentError(
                "Entry " + std::string(name) + " in " + path_.string() + " holds more than the " +
                std::to_string(MappedZip::kMostEntryBytes) + " bytes an entry may hold");
        }
        out.append(data, size);
        return true;
    });
    return out;
}

}  // namespace engine
