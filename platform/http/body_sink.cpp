/*
 * Collects a request's body in memory, in a temporary file once it outgrows the memory limit, or
 * in the caller's partial file from the start, and can hash it on the way. Bytes pass through
 * Write, then Finish completes the hash and closes the file; ReadAll and SaveTo afterwards use
 * whichever place holds the body, with an empty filePath_ meaning memory. The hash may run on a
 * worker thread that reads the same file, so the worker is stopped before the file is closed or
 * emptied. Opening, writing and finishing return false on failure and leave the cause in
 * errorKind_ and error_.
 */
#include "platform/http/body_sink.h"

#include "platform/content/atomic_file.h"
#include "platform/http/body_folder.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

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

// MD5 of the body. Once a body is large it is hashed on a thread of its own, so hashing runs
// beside the transfer instead of adding to it.
struct BodySink::Digest {
    Digest() : context(EVP_MD_CTX_new()) { EVP_DigestInit_ex(context, EVP_md5(), nullptr); }
    ~Digest() {
        StopWorker();
        EVP_MD_CTX_free(context);
    }
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    void Update(const void* data, std::size_t size) {
        // Without a worker the bytes are hashed on the caller's thread. With one they are copied
        // into the queue, so the caller's buffer need not outlive the call.
        if (!worker.joinable()) {
            EVP_DigestUpdate(context, data, size);
            return;
        }
        std::unique_lock lock(mutex);
        // Back-pressure: a hash that falls behind holds the writer instead of growing memory.
        drained.wait(lock, [&] { return queued < kMostQueued; });
        // Buffers are reused: fresh large allocations would cost a page fault per page.
        std::string chunk;
        if (!spare.empty()) {
            chunk = std::move(spare.back());
            spare.pop_back();
        }
        chunk.assign(static_cast<const char*>(data), size);
        chunks.push_back(std::move(chunk));
        queued += size;
        ready.notify_one();
    }

    // With a prefix, the worker first hashes the first prefixSize bytes of the file behind
    // prefixDescriptor, so they come before every chunk queued meanwhile.
    void StartWorker(int prefixDescriptor = -1, std::uint64_t prefixSize = 0) {
        if (worker.joinable()) {
            return;
        }
        // An earlier stop leaves this set, and a new worker would then return as soon as it found
        // the queue empty.
        closed = false;
        worker = std::thread([this, prefixDescriptor, prefixSize] {
            if (prefixSize > 0) {
                HashPrefix(prefixDescriptor, prefixSize);
            }
            // Taken only after the prefix is hashed, so Update can queue pieces in the meantime.
            std::unique_lock lock(mutex);
            for (;;) {
                ready.wait(lock, [&] { return closed || !chunks.empty(); });
                // The wait ends with an empty queue only when closed is set, so pieces queued
                // before the stop are still hashed.
                if (chunks.empty()) {
                    return;
                }
                std::string chunk = std::move(chunks.front());
                chunks.pop_front();
                // Hashing runs unlocked so that the writer can go on queueing. That is sound
                // because no other thread uses context while the worker runs: Update only queues,
                // and Final and Reset join first.
                lock.unlock();
                EVP_DigestUpdate(context, chunk.data(), chunk.size());
                lock.lock();
                // Subtracted after the hash, so the piece in work still counts towards the limit.
                queued -= chunk.size();
                spare.push_back(std::move(chunk));
                drained.notify_one();
            }
        });
    }

    // Waits for every queued byte to be hashed.
    void StopWorker() {
        if (!worker.joinable()) {
            return;
        }
        {
            std::lock_guard lock(mutex);
            // Set under the lock, or the worker could miss the wake-up between its test and its
            // wait.
            closed = true;
        }
        ready.notify_one();
        worker.join();
    }

    // Reads the prefix in large pieces; a cancel stops it between two.
    void HashPrefix(int descriptor, std::uint64_t size) {
        std::vector<char> buffer(std::size_t{1} << 20);
        for (std::uint64_t offset = 0; offset < size && !cancelled;) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - offset));
            // pread takes its own offset and leaves the file position alone, which the writer
            // needs for appending.
            const ssize_t got =
                ::pread(descriptor, buffer.data(), want, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            // Zero means the file ended before size bytes were read. The hash would then lack part
            // of the body, so the failure is recorded for Finish.
            if (got <= 0) {
                prefixFailed = true;
                return;
            }
            EVP_DigestUpdate(context, buffer.data(), static_cast<std::size_t>(got));
            offset += static_cast<std::uint64_t>(got);
        }
    }

    // Stops a prefix read that is under way and waits for the worker.
    void Cancel() {
        // Only the prefix read looks at this flag; pieces already queued are still hashed before
        // the join. It is cleared again so that a later worker can read a prefix.
        cancelled = true;
        StopWorker();
        cancelled = false;
    }

    void Reset() {
        // The worker has to be gone before context is set up anew, as it uses context without the
        // lock.
        Cancel();
        prefixFailed = false;
        EVP_DigestInit_ex(context, EVP_md5(), nullptr);
    }

    std::string Final() {
        StopWorker();
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned length = 0;
        EVP_DigestFinal_ex(context, digest, &length);
        return Hex(digest, length);
    }

    // Bytes that may wait before Update blocks. The test looks at what is queued already, so one
    // piece can pass the limit: with 3 MiB waiting a 2 MiB piece still goes in, and the next one
    // waits.
    static constexpr std::size_t kMostQueued = std::size_t{4} << 20;
    EVP_MD_CTX* context;
    std::thread worker;
    std::mutex mutex;
    std::condition_variable ready;
    std::condition_variable drained;
    std::deque<std::string> chunks;
    std::vector<std::string> spare;
    std::size_t queued = 0;
    bool closed = false;
    std::atomic<bool> cancelled{false};
    // Set by the worker; read once it has stopped.
    bool prefixFailed = false;
};

BodySink::BodySink(std::size_t memoryLimit, std::uint64_t sizeCap,
                   std::filesystem::path temporaryFolder, bool computeMd5)
    : memoryLimit_(memoryLimit),
      sizeCap_(sizeCap),
      temporaryFolder_(std::move(temporaryFolder)),
      digest_(computeMd5 ? std::make_unique<Digest>() : nullptr) {}

BodySink::~BodySink() {
    Close();
}

void BodySink::Close() {
    // The worker may be reading kept bytes through this file's descriptor, so it stops before
    // fclose.
    if (digest_) {
        digest_->Cancel();
    }
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    // A renamed body has an empty filePath_ and a partial file belongs to the caller, so only a
    // temporary file still in place is removed.
    if (!filePath_.empty() && !partial_) {
        std::error_code ignored;
        std::filesystem::remove(filePath_, ignored);
        filePath_.clear();
    }
}

bool BodySink::OpenPartial(const std::filesystem::path& path, std::uint64_t keptBytes) {
    const auto cannot = [&](const std::string& why) {
        Fail(RequestErrorKind::Local, "Cannot open " + path.string() + ": " + why);
        return false;
    };
    if (path.native().find('\0') != std::string::npos) {
        return cannot("the path holds a NUL byte");
    }
    std::error_code code;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), code);
        if (code) {
            return cannot(code.message());
        }
    }
    // Opened without O_TRUNC, so the kept bytes survive, and for reading too, because the hash
    // reads them back.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return cannot(std::strerror(errno));
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return cannot("not a regular file");
    }
    // With 500 bytes in the file, a keptBytes of 300 keeps 300 and the largest value keeps all
    // 500. If the result exceeds the size cap, the body starts from nothing.
    std::uint64_t kept = std::min<std::uint64_t>(keptBytes, status.st_size);
    if (kept > sizeCap_) {
        kept = 0;
    }
    // Cuts off what lies beyond the kept bytes, so new data follows them directly. Mode "r+b" does
    // not truncate by itself.
    file_ = ::ftruncate(fd, static_cast<off_t>(kept)) == 0 ? ::fdopen(fd, "r+b") : nullptr;
    if (file_ == nullptr) {
        const std::string why = std::strerror(errno);
        ::close(fd);
        return cannot(why);
    }
    std::setvbuf(file_, nullptr, _IOFBF, std::size_t{1} << 20);
    if (::fseeko(file_, static_cast<off_t>(kept), SEEK_SET) != 0) {
        return cannot(std::strerror(errno));
    }
    partial_ = true;
    // Empty until this point, so a failed open cannot lead Close to remove the caller's file.
    filePath_ = path;
    size_ = kept;
    if (digest_ && kept > 0) {
        // Started right away, so the kept bytes enter the hash ahead of anything Write adds.
        digest_->StartWorker(::fileno(file_), kept);
    }
    return true;
}

bool BodySink::Clear() {
    if (digest_) {
        // Comes first, as the worker may still be reading the file that is about to be cut.
        digest_->Reset();
    }
    size_ = 0;
    md5_.clear();
    if (partial_) {
        // Flushed before the cut, or bytes left in the stream's buffer would land in the emptied
        // file later.
        if (file_ == nullptr || std::fflush(file_) != 0 || ::ftruncate(::fileno(file_), 0) != 0 ||
            ::fseeko(file_, 0, SEEK_SET) != 0) {
            Fail(RequestErrorKind::Local,
                 "Cannot empty " + filePath_.string() + ": " + std::strerror(errno));
            return false;
        }
        return true;
    }
    Close();
    scratch_.Release();
    memory_.clear();
    return true;
}

void BodySink::Fail(RequestErrorKind kind, std::string error) {
    errorKind_ = kind;
    error_ = std::move(error);
}

bool BodySink::SpillToFile() {
    if (temporaryFolder_.empty()) {
        Fail(RequestErrorKind::Local, "No folder for a body larger than " +
                                          std::to_string(memoryLimit_) +
                                          " bytes: the device has no writable data folder");
        return false;
    }
    try {
        scratch_ =
            ScratchEntry::Create(temporaryFolder_, BodyFolders::kPrefix, ScratchEntry::Kind::File);
    } catch (const std::system_error& failure) {
        Fail(RequestErrorKind::Local, failure.what());
        return false;
    }
    filePath_ = scratch_.path();
    // A descriptor of its own: closing the stream must not drop the entry's lock.
    int fd = ::dup(scratch_.descriptor());
    file_ = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (file_ != nullptr) {
        std::setvbuf(file_, nullptr, _IOFBF, std::size_t{1} << 20);
    }
    // The bytes held so far go in first, so the file keeps the body's order.
    if (file_ == nullptr || (!memory_.empty() && std::fwrite(memory_.data(), 1, memory_.size(),
                                                             file_) != memory_.size())) {
        Fail(RequestErrorKind::Local,
             "Cannot write " + filePath_.string() + ": " + std::strerror(errno));
        // fdopen did not take over fd, so it is closed here. Once file_ exists, Close deals with
        // it.
        if (file_ == nullptr && fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    // clear() would keep the capacity; the swap gives the memory back.
    std::string().swap(memory_);
    return true;
}

bool BodySink::Write(const void* data, std::size_t size) {
    // Compares with the room left, as size_ + size could overflow. With a cap of 100 and 90 bytes
    // stored, 10 more pass and 11 fail; a refused piece is not counted.
    if (size > sizeCap_ - std::min(size_, sizeCap_)) {
        Fail(RequestErrorKind::TooLarge, SizeCapError(sizeCap_));
        return false;
    }
    size_ += size;
    // A body of exactly memoryLimit_ bytes stays in memory; one byte more moves it to a file.
    if (file_ == nullptr && memory_.size() + size > memoryLimit_ && !SpillToFile()) {
        return false;
    }
    // A large body is hashed beside the transfer.
    if (digest_ && file_ != nullptr && size_ > memoryLimit_) {
        // Earlier bytes were hashed inline into the same context, so the worker simply carries on
        // and needs no prefix. The call does nothing when a worker already runs.
        digest_->StartWorker();
    }
    if (digest_) {
        digest_->Update(data, size);
    }
    if (file_ != nullptr) {
        // The stream buffers, so a full disk may show only at a later write or at the fclose in
        // Finish.
        if (std::fwrite(data, 1, size, file_) != size) {
            Fail(RequestErrorKind::Local,
                 "Cannot write " + filePath_.string() + ": " + std::strerror(errno));
            return false;
        }
        return true;
    }
    memory_.append(static_cast<const char*>(data), size);
    return true;
}

bool BodySink::Finish(bool whole) {
    // An incomplete body gets no MD5, so waiting for the rest of a prefix would be wasted.
    if (digest_ && !whole) {
        digest_->Cancel();
    } else if (digest_) {
        md5_ = digest_->Final();
        // Final has joined the worker, so the flag can be read without a lock.
        if (digest_->prefixFailed) {
            md5_.clear();
            Fail(RequestErrorKind::Local, "Cannot read the kept bytes of " + filePath_.string());
        }
    }
    if (file_ != nullptr) {
        // fclose writes out the buffer and can fail doing so. The stream is gone either way, hence
        // the reset of file_ before the result is looked at.
        bool ok = std::fclose(file_) == 0;
        file_ = nullptr;
        if (!ok) {
            Fail(RequestErrorKind::Local,
                 "Cannot write " + filePath_.string() + ": " + std::strerror(errno));
            return false;
        }
    }
    // An error from an earlier Write or from the prefix also makes the result false, even when the
    // file closed well.
    return error_.empty();
}

std::string BodySink::SizeCapError(std::uint64_t sizeCap) {
    return "Body larger than its size cap of " + std::to_string(sizeCap) + " bytes";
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

// Needs Finish first: bytes still in the stream's buffer would be missing from a copy.
void BodySink::SaveTo(const std::filesystem::path& destination) {
    if (destination.has_parent_path()) {
        std::filesystem::create_directories(destination.parent_path());
    }
    if (filePath_.empty()) {
        WriteFileAtomically(destination, memory_.data(), memory_.size());
        return;
    }
    std::error_code code;
    // Within one file system this replaces destination in a single step and copies nothing.
    std::filesystem::rename(filePath_, destination, code);
    if (!code) {
        // The file now lives at destination, so Close must find nothing to remove.
        filePath_.clear();
        scratch_.Release();
        return;
    }
    // Another file system: copy beside the destination first, then rename there.
    auto temporary = TemporaryBeside(destination);
    // A temporary body keeps its filePath_ here, and Close removes the source later.
    std::filesystem::copy_file(filePath_, temporary,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(temporary, destination);
    if (partial_) {
        // Moved, like a rename would have.
        std::filesystem::remove(filePath_, code);
        filePath_.clear();
    }
}

}  // namespace engine
