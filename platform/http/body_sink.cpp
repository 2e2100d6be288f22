#include "platform/http/body_sink.h"

#include "platform/content/atomic_file.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace engine {

namespace {

std::string Hex(const unsigned char* data, unsigned size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (unsigned i = 0; i < size; ++i) {
        out.push_back(kDigits[data[i] >> 4]);
        out.push_back(kDigits[data[i] & 15]);
    }
    return out;
}

}  // namespace

struct BodySink::Digest {
    Digest() : context(EVP_MD_CTX_new()) { EVP_DigestInit_ex(context, EVP_md5(), nullptr); }
    ~Digest() { EVP_MD_CTX_free(context); }
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;
    EVP_MD_CTX* context;
};

BodySink::BodySink(std::size_t memoryLimit, std::filesystem::path temporaryFolder)
    : memoryLimit_(memoryLimit),
      temporaryFolder_(temporaryFolder.empty() ? std::filesystem::temp_directory_path()
                                               : std::move(temporaryFolder)),
      digest_(std::make_unique<Digest>()) {}

BodySink::~BodySink() {
    Clear();
}

void BodySink::Clear() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!filePath_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(filePath_, ignored);
        filePath_.clear();
    }
    memory_.clear();
    size_ = 0;
    md5_.clear();
    EVP_DigestInit_ex(digest_->context, EVP_md5(), nullptr);
}

bool BodySink::SpillToFile() {
    std::error_code code;
    std::filesystem::create_directories(temporaryFolder_, code);
    std::string pattern = (temporaryFolder_ / "body-XXXXXX").string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        error_ = "Cannot create a temporary file in " + temporaryFolder_.string() + ": " +
                 std::strerror(errno);
        return false;
    }
    file_ = ::fdopen(fd, "wb");
    filePath_ = pattern;
    if (file_ == nullptr || (!memory_.empty() && std::fwrite(memory_.data(), 1, memory_.size(),
                                                             file_) != memory_.size())) {
        error_ = "Cannot write " + filePath_.string() + ": " + std::strerror(errno);
        if (file_ == nullptr) {
            ::close(fd);
        }
        return false;
    }
    std::string().swap(memory_);
    return true;
}

bool BodySink::Write(const void* data, std::size_t size) {
    EVP_DigestUpdate(digest_->context, data, size);
    size_ += size;
    if (file_ == nullptr && memory_.size() + size > memoryLimit_ && !SpillToFile()) {
        return false;
    }
    if (file_ != nullptr) {
        if (std::fwrite(data, 1, size, file_) != size) {
            error_ = "Cannot write " + filePath_.string() + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }
    memory_.append(static_cast<const char*>(data), size);
    return true;
}

bool BodySink::Finish() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_DigestFinal_ex(digest_->context, digest, &length);
    md5_ = Hex(digest, length);
    if (file_ != nullptr) {
        bool ok = std::fclose(file_) == 0;
        file_ = nullptr;
        if (!ok) {
            error_ = "Cannot write " + filePath_.string() + ": " + std::strerror(errno);
            return false;
        }
    }
    return error_.empty();
}

std::string BodySink::ReadAll() const {
    if (filePath_.empty()) {
        return memory_;
    }
    std::ifstream in(filePath_, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return std::move(out).str();
}

void BodySink::SaveTo(const std::filesystem::path& destination) {
    if (destination.has_parent_path()) {
        std::filesystem::create_directories(destination.parent_path());
    }
    if (filePath_.empty()) {
        WriteFileAtomically(destination, memory_.data(), memory_.size());
        return;
    }
    std::error_code code;
    std::filesystem::rename(filePath_, destination, code);
    if (!code) {
        filePath_.clear();
        return;
    }
    // Another file system: copy beside the destination first, then rename there.
    auto temporary = TemporaryBeside(destination);
    std::filesystem::copy_file(filePath_, temporary,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(temporary, destination);
}

}  // namespace engine
