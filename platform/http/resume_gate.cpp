/*
 * Judges each response from its headers: BeginResponse forgets the last one, NoteHeader gathers
 * length and range, and EndHeaders turns them and the status into an answer. Until that answer is
 * Append or StartOver, writing() stays false and the body is not the file's.
 */
#include "platform/http/resume_gate.h"

#include "platform/http/ascii_text.h"

namespace engine {

void ResumeGate::BeginResponse() {
    contentRange_.clear();
    contentLength_.reset();
    answer_.reset();
    writing_ = false;
    fileSize_.reset();
}

void ResumeGate::NoteHeader(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return;
    }
    const std::string_view name = TrimBlanks(line.substr(0, colon));
    const std::string_view value = TrimBlanks(line.substr(colon + 1));
    if (EqualsNoCase(name, "content-range")) {
        contentRange_ = std::string(value);
    } else if (EqualsNoCase(name, "content-length")) {
        contentLength_ = ParseDecimal(value);
    }
}

RangeAnswer ResumeGate::EndHeaders(long status) {
    const std::optional<ContentRange> range = ParseContentRange(contentRange_);
    const RangeAnswer answer = AnswerToRange(status, range, rangeStart_);
    answer_ = answer;
    switch (answer) {
        case RangeAnswer::Append:
            writing_ = true;
            resumedBytes_ = rangeStart_;
            // Append is given only for a range with a total, so range holds a value here.
            fileSize_ = range->total;
            break;
        case RangeAnswer::StartOver:
            writing_ = true;
            resumedBytes_ = 0;
            // Content-Length counts the whole file here; for an appended range it would count only
            // the rest.
            fileSize_ = contentLength_;
            break;
        case RangeAnswer::Refetch:
        case RangeAnswer::Redirect:
        case RangeAnswer::Refuse:
            break;
    }
    return answer;
}

void ResumeGate::Fail(RequestErrorKind kind, std::string text) {
    failureKind_ = kind;
    failure_ = std::move(text);
}

}  // namespace engine
