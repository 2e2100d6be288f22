#include "platform/video/video_probe.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace engine {

namespace {

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Errors reach callers as notifications; the library's own console lines would only repeat them.
void QuietLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using Format = std::unique_ptr<AVFormatContext, FormatCloser>;

// The opened container's facts; context is open (avformat_open_input succeeded).
VideoFacts Describe(AVFormatContext& context) {
    VideoFacts facts;
    if (const int code = avformat_find_stream_info(&context, nullptr); code < 0) {
        facts.error = "not a video: " + ErrorText(code);
        return facts;
    }
    const AVStream* video = nullptr;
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
    if (context.duration != AV_NOPTS_VALUE && context.duration > 0) {
        facts.length = static_cast<double>(context.duration) / AV_TIME_BASE;
    } else if (video->duration != AV_NOPTS_VALUE && video->duration > 0) {
        facts.length = static_cast<double>(video->duration) * av_q2d(video->time_base);
    }
    return facts;
}

// Opens through options that let the container reach local files only: an address never picks a
// network or other protocol.
VideoFacts OpenAndDescribe(const char* address, AVFormatContext* context) {
    QuietLibraryLog();
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int code = avformat_open_input(&context, address, nullptr, &options);
    av_dict_free(&options);
    if (code < 0) {  // the library has freed context
        const bool unreadable = code == AVERROR(ENOENT) || code == AVERROR(EACCES);
        return VideoFacts{(unreadable ? "cannot be opened: " : "not a video: ") + ErrorText(code)};
    }
    Format open(context);
    return Describe(*open);
}

struct MemoryReader {
    const std::vector<std::uint8_t>* bytes;
    std::int64_t at = 0;
};

int ReadPacket(void* user, std::uint8_t* out, int size) {
    auto& reader = *static_cast<MemoryReader*>(user);
    const auto left = static_cast<std::int64_t>(reader.bytes->size()) - reader.at;
    const auto take = static_cast<int>(std::min<std::int64_t>(size, left));
    if (take <= 0) {
        return AVERROR_EOF;
    }
    std::memcpy(out, reader.bytes->data() + reader.at, static_cast<std::size_t>(take));
    reader.at += take;
    return take;
}

std::int64_t SeekTo(void* user, std::int64_t offset, int whence) {
    auto& reader = *static_cast<MemoryReader*>(user);
    const auto size = static_cast<std::int64_t>(reader.bytes->size());
    if ((whence & AVSEEK_SIZE) != 0) {
        return size;
    }
    whence &= ~AVSEEK_FORCE;
    const std::int64_t base = whence == SEEK_CUR ? reader.at : whence == SEEK_END ? size : 0;
    const std::int64_t target = base + offset;
    if (target < 0 || target > size) {
        return AVERROR(EINVAL);
    }
    reader.at = target;
    return target;
}

struct IoFreer {
    void operator()(AVIOContext* io) const {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

}  // namespace

VideoFacts ProbeVideoFile(const std::string& path) {
    // "file:" keeps a path that looks like another protocol's address a file name.
    return OpenAndDescribe(("file:" + path).c_str(), nullptr);
}

VideoFacts ProbeVideoBytes(const std::vector<std::uint8_t>& bytes) {
    constexpr int kBufferSize = 1 << 14;
    MemoryReader reader{&bytes};
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferSize));
    if (buffer == nullptr) {
        return VideoFacts{"cannot be probed: out of memory"};
    }
    std::unique_ptr<AVIOContext, IoFreer> io(
        avio_alloc_context(buffer, kBufferSize, 0, &reader, &ReadPacket, nullptr, &SeekTo));
    if (!io) {
        av_free(buffer);
        return VideoFacts{"cannot be probed: out of memory"};
    }
    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr) {
        return VideoFacts{"cannot be probed: out of memory"};
    }
    context->pb = io.get();
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    return OpenAndDescribe("", context);
}

}  // namespace engine
