/*
 * Opens a container through libavformat and reduces it to VideoFacts, where a filled error says
 * why the source was turned down. ProbeVideoFile and ProbeVideoBytes each wrap their input in a
 * Source, and ProbeSource lays an AVIOContext over it whose callbacks lead back to that Source.
 * OpenAndDescribe detects the format and compares it with the container list before opening it;
 * Describe then picks the video stream and reads its size and length. The format context is closed
 * first, then the I/O context and last the Source, so nothing is released while the library may
 * still read from it.
 */
#include "platform/video/video_probe.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/avutil.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

namespace engine {

namespace {

// The demuxers of video containers. Images, playlists and other formats that name further files
// are not among them.
constexpr const char* kVideoContainers = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,mpegts,ogg";
// Matches no protocol: the container is read through this file's own reader, never by address.
constexpr const char* kNoProtocol = "none";

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Errors reach callers as notifications; the library's own console lines would only repeat them.
void QuietLibraryLog() {
    // The level is global to the library, so one call serves the whole process, even when several
    // threads probe at once.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// The context carries AVFMT_FLAG_CUSTOM_IO, so closing it leaves pb alone; ProbeSource's owner
// frees that.
struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using Format = std::unique_ptr<AVFormatContext, FormatCloser>;

// A container never opens another file or address, whatever it names.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

// The opened container's facts; context is open (avformat_open_input succeeded).
VideoFacts Describe(AVFormatContext& context) {
    VideoFacts facts;
    if (const int code = avformat_find_stream_info(&context, nullptr); code < 0) {
        facts.error = "not a video: " + ErrorText(code);
        return facts;
    }
    const AVStream* video = nullptr;
    // Takes the first stream that is a real video. Cover art in an audio file is also stored as a
    // video stream, but marked as an attached picture, so such a file ends up with no video
    // stream.
    for (unsigned i = 0; i < context.nb_streams && video == nullptr; ++i) {
        const AVStream* stream = context.streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0) {
            video = stream;
        }
    }
    if (video == nullptr) {
        facts.error = "not a video: it has no video stream";
        return facts;
    }
    facts.width = video->codecpar->width;
    facts.height = video->codecpar->height;
    // The container's duration counts microseconds, so 12500000 gives 12.5 s. The stream's own,
    // used when the container has none, counts in its time base: 1125000 at 1/90000 is also 12.5
    // s.
    if (context.duration != AV_NOPTS_VALUE && context.duration > 0) {
        facts.length = static_cast<double>(context.duration) / AV_TIME_BASE;
    } else if (video->duration != AV_NOPTS_VALUE && video->duration > 0) {
        facts.length = static_cast<double>(video->duration) * av_q2d(video->time_base);
    }
    // The negated form also refuses a NaN, which a 0/0 time base would give. Width and height stay
    // filled in beside the error.
    if (!(facts.length > 0)) {
        facts.error = "not a video: it has no duration";
    }
    return facts;
}

// Probes what io reads: only a video container is opened, and nothing it names is followed.
VideoFacts OpenAndDescribe(AVIOContext& io) {
    QuietLibraryLog();
    const AVInputFormat* format = nullptr;
    // Detection consumes the leading bytes, but the library puts them back into io's buffer, so
    // the open below starts from the beginning again.
    if (const int code = av_probe_input_buffer2(&io, &format, "", nullptr, 0, 0); code < 0) {
        return VideoFacts{"not a video: " + ErrorText(code)};
    }
    // A demuxer's name may itself be a list, such as "matroska,webm"; one shared element is enough
    // for a match.
    if (av_match_list(format->name, kVideoContainers, ',') <= 0) {
        return VideoFacts{"not a video: its container is " + std::string(format->name)};
    }
    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr) {
        return VideoFacts{"cannot be probed: out of memory"};
    }
    // With pb set beforehand, avformat_open_input reads from io and does not open an address of
    // its own.
    context->pb = &io;
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    context->io_open = &RefuseNestedOpen;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", kVideoContainers, 0);
    av_dict_set(&options, "protocol_whitelist", kNoProtocol, 0);
    const int code = avformat_open_input(&context, "", format, &options);
    av_dict_free(&options);
    if (code < 0) {  // the library has freed context
        return VideoFacts{"not a video: " + ErrorText(code)};
    }
    // Ownership begins only here, because a failed open has already freed the context and an
    // earlier owner would free it twice.
    Format open(context);
    return Describe(*open);
}

// Where the library's reads go: a byte range in memory or an open regular file.
class Source {
  public:
    virtual ~Source() = default;
    virtual int Read(std::uint8_t* out, int size) = 0;
    virtual std::int64_t Size() = 0;
    // The new position, or a negative error.
    virtual std::int64_t SeekTo(std::int64_t target) = 0;
    virtual std::int64_t Position() = 0;

    static int ReadPacket(void* user, std::uint8_t* out, int size) {
        const int read = static_cast<Source*>(user)->Read(out, size);
        // The library expects AVERROR_EOF at the end of the data, not 0; a negative result from
        // Read becomes a plain I/O error.
        return read > 0 ? read : read == 0 ? AVERROR_EOF : AVERROR(EIO);
    }
    static std::int64_t Seek(void* user, std::int64_t offset, int whence) {
        auto& source = *static_cast<Source*>(user);
        const std::int64_t size = source.Size();
        // AVSEEK_SIZE asks for the size and moves nothing. AVSEEK_FORCE is only a hint, removed
        // below so that whence compares equal to the plain SEEK_ values.
        if ((whence & AVSEEK_SIZE) != 0) {
            return size;
        }
        whence &= ~AVSEEK_FORCE;
        const std::int64_t base = whence == SEEK_CUR   ? source.Position()
                                  : whence == SEEK_END ? size
                                                       : 0;
        // Comparing offset with size - base avoids an overflowing sum. With size 1000 and base
        // 200, an offset of 800 reaches the end and is accepted, while 801 is refused. The signs
        // of base and size are tested first, which keeps the subtraction in range.
        if (base < 0 || size < 0 || offset > size - base || base + offset < 0) {
            return AVERROR(EINVAL);
        }
        return source.SeekTo(base + offset);
    }
};

// Holds only a reference, so the bytes must outlive the source. Seek admits targets from 0 to the
// size, which keeps at_ inside the vector or at its end, where Read gives 0.
class MemorySource final : public Source {
  public:
    explicit MemorySource(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    int Read(std::uint8_t* out, int size) override {
        const auto left = static_cast<std::int64_t>(bytes_.size()) - at_;
        const auto take = static_cast<int>(std::clamp<std::int64_t>(left, 0, size));
        std::memcpy(out, bytes_.data() + at_, static_cast<std::size_t>(take));
        at_ += take;
        return take;
    }
    std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }
    std::int64_t SeekTo(std::int64_t target) override { return at_ = target; }
    std::int64_t Position() override { return at_; }

  private:
    const std::vector<std::uint8_t>& bytes_;
    std::int64_t at_ = 0;
};

// Owns the descriptor; a copy would close it a second time, so copying is deleted.
class FileSource final : public Source {
  public:
    explicit FileSource(int fd) : fd_(fd) {}
    ~FileSource() override { ::close(fd_); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    int Read(std::uint8_t* out, int size) override {
        ssize_t read;
        do {
            read = ::read(fd_, out, static_cast<std::size_t>(size));
        } while (read < 0 && errno == EINTR);
        return static_cast<int>(read);
    }
    std::int64_t Size() override {
        struct stat facts {};
        // A failed fstat gives -1, which Seek refuses as an invalid size.
        return ::fstat(fd_, &facts) == 0 ? facts.st_size : -1;
    }
    std::int64_t SeekTo(std::int64_t target) override {
        const off_t at = ::lseek(fd_, target, SEEK_SET);
        return at < 0 ? AVERROR(errno) : at;
    }
    std::int64_t Position() override { return ::lseek(fd_, 0, SEEK_CUR); }

  private:
    int fd_;
};

struct IoFreer {
    void operator()(AVIOContext* io) const {
        // Freed through io, because the library may have replaced the buffer it was given, and
        // avio_context_free does not release it.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

VideoFacts ProbeSource(Source& source) {
    constexpr int kBufferSize = 1 << 14;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferSize));
    if (buffer == nullptr) {
        return VideoFacts{"cannot be probed: out of memory"};
    }
    std::unique_ptr<AVIOContext, IoFreer> io(avio_alloc_context(
        buffer, kBufferSize, 0, &source, &Source::ReadPacket, nullptr, &Source::Seek));
    if (!io) {
        // No context was created to take over the buffer, so it is still this function's to free.
        av_free(buffer);
        return VideoFacts{"cannot be probed: out of memory"};
    }
    return OpenAndDescribe(*io);
}

}  // namespace

VideoFacts ProbeVideoFile(const std::string& path) {
    // Opening without blocking and checking what was opened leaves no gap between the check and
    // the read: a FIFO or device is refused before anything waits on it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return VideoFacts{"cannot be opened: " + ErrorText(AVERROR(errno))};
    }
    // From here on source closes fd on every way out.
    FileSource source(fd);
    struct stat facts {};
    if (::fstat(fd, &facts) != 0) {
        return VideoFacts{"cannot be opened: " + ErrorText(AVERROR(errno))};
    }
    if (!S_ISREG(facts.st_mode)) {
        return VideoFacts{"cannot be opened: not a regular file"};
    }
    return ProbeSource(source);
}

VideoFacts ProbeVideoBytes(const std::vector<std::uint8_t>& bytes) {
    MemorySource source(bytes);
    return ProbeSource(source);
}

}  // namespace engine
