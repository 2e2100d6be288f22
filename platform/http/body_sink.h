#pragma once
// Where a request's body goes: memory up to a limit, then a temporary file, never more than a
// size cap; or a partial file of the caller's, continued after the bytes it keeps. An MD5 of
// every byte is kept on the way so a large body is never read twice.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/scratch_entry.h"
#include "platform/http.h"

namespace engine {

class BodySink {
  public:
    // An empty temporaryFolder fails a body that outgrows memory.
    BodySink(std::size_t memoryLimit, std::uint64_t sizeCap, std::filesystem::path temporaryFolder,
             bool computeMd5);
    ~BodySink();
    BodySink(const BodySink&) = delete;
    BodySink& operator=(const BodySink&) = delete;

    // From now on the body is the file at path (made with its folder if missing), continued
    // after its first keptBytes: fewer when it holds fewer, none when they pass the size cap.
    // size() and md5() count the kept bytes. The file stays when the sink goes. False with
    // error() set when the file cannot be opened or is not a regular file.
    bool OpenPartial(const std::filesystem::path& path, std::uint64_t keptBytes);
    bool partial() const { return partial_; }

    // False when the body would pass the size cap or its file cannot be written; error() says
    // why.
    bool Write(const void* data, std::size_t size);
    // Drops what was written, a partial file's kept bytes too (a redirect or retry starts the
    // body again). False with error() set when a partial file cannot be emptied.
    bool Clear();
    // Closes the file and fixes the digest; a body that did not come whole gets no digest, so
    // its end does not wait for the kept bytes to be read. Returns false on a write error.
    bool Finish(bool whole);

    std::uint64_t size() const { return size_; }
    const std::string& error() const { return error_; }
    // TooLarge for a body over its cap, Local for a write failure, None before either.
    RequestErrorKind errorKind() const { return errorKind_; }
    const std::string& md5() const { return md5_; }
    bool inFile() const { return !filePath_.empty(); }
    const std::filesystem::path& filePath() const { return filePath_; }

    std::string ReadAll() const;
    // The error of a body over its cap, announced or streamed.
    static std::string SizeCapError(std::uint64_t sizeCap);
    // Writes or moves the body to destination through a temporary name beside it.
    void SaveTo(const std::filesystem::path& destination);

  private:
    bool SpillToFile();
    // Stops the digest's reading, then closes the file; a temporary file goes, a partial stays.
    void Close();
    void Fail(RequestErrorKind kind, std::string error);

    std::size_t memoryLimit_;
    std::uint64_t sizeCap_;
    std::filesystem::path temporaryFolder_;
    std::string memory_;
    // The temporary file, locked while the body holds it so no clean-up takes it.
    ScratchEntry scratch_;
    std::filesystem::path filePath_;
    std::FILE* file_ = nullptr;
    bool partial_ = false;
    std::uint64_t size_ = 0;
    std::string error_;
    RequestErrorKind errorKind_ = RequestErrorKind::None;
    std::string md5_;
    struct Digest;
    std::unique_ptr<Digest> digest_;
};

}  // namespace engine
