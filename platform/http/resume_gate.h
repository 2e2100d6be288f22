#pragma once
// One web transfer into a partial file, response by response: whether a response's body is the
// file's, where it goes, and what ends the transfer early. The headers are read before any body
// byte, so an error page or a range that does not fit never touches the file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http.h"
#include "platform/http/range_answer.h"

namespace engine {

class ResumeGate {
  public:
    // kept: the bytes the partial file keeps; a range is asked from there, none when 0.
    explicit ResumeGate(std::uint64_t kept) : rangeStart_(kept) {}

    // Where the asked range starts; 0 when the whole file is asked for.
    std::uint64_t rangeStart() const { return rangeStart_; }
    // Asks for the whole file from now on (after a Refetch).
    void AskWhole() {
        rangeStart_ = 0;
        answer_.reset();
    }

    // A response begins with its status line: nothing of it is the file's until its headers
    // have been read.
    void BeginResponse();
    // Notes the headers the answer depends on.
    void NoteHeader(std::string_view line);
    // At the end of the headers of a final (not 1xx) response, with its status.
    RangeAnswer EndHeaders(long status);

    // The answer of the last response whose headers have been read.
    std::optional<RangeAnswer> answer() const { return answer_; }
    // Whether the current response's body belongs to the file.
    bool writing() const { return writing_; }
    // The size the whole file will have, as the current response announces it; nothing when it
    // does not say.
    std::optional<std::uint64_t> fileSize() const { return fileSize_; }
    // The bytes of the file that come from before the request (0 unless a range was appended).
    std::uint64_t resumedBytes() const { return resumedBytes_; }

    // A failure a header decided, ending the transfer; kind None while there is none.
    void Fail(RequestErrorKind kind, std::string text);
    RequestErrorKind failureKind() const { return failureKind_; }
    const std::string& failure() const { return failure_; }

  private:
    std::uint64_t rangeStart_;
    std::string contentRange_;
    std::optional<std::uint64_t> contentLength_;
    std::optional<RangeAnswer> answer_;
    bool writing_ = false;
    std::optional<std::uint64_t> fileSize_;
    std::uint64_t resumedBytes_ = 0;
    RequestErrorKind failureKind_ = RequestErrorKind::None;
    std::string failure_;
};

}  // namespace engine
