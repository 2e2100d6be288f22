extern "C" {
#include <libavformat/avformat.h>
}

#include <cstring>
#include <stdexcept>

#include "platform/engine.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/template.h"
#include "platform/video.h"

namespace engine {

namespace {

const bool kRegistered = [] {
    TypeRegistry::Instance()
        .Register<VideoPlayer>("VideoPlayer")
        .Field("url", &VideoPlayer::url)
        .Field("isLooping", &VideoPlayer::isLooping)
        .Field("playOnAwake", &VideoPlayer::playOnAwake);
    return true;
}();

struct MemoryInput {
    const std::string* bytes;
    std::size_t at = 0;
};

int ReadPacket(void* user, std::uint8_t* out, int size) {
    auto& input = *static_cast<MemoryInput*>(user);
    std::size_t left = input.bytes->size() - input.at;
    if (left == 0) {
        return AVERROR_EOF;
    }
    std::size_t take = std::min<std::size_t>(left, static_cast<std::size_t>(size));
    std::memcpy(out, input.bytes->data() + input.at, take);
    input.at += take;
    return static_cast<int>(take);
}

std::int64_t SeekInput(void* user, std::int64_t offset, int whence) {
    auto& input = *static_cast<MemoryInput*>(user);
    const auto size = static_cast<std::int64_t>(input.bytes->size());
    if (whence == AVSEEK_SIZE) {
        return size;
    }
    std::int64_t base = (whence & 3) == SEEK_CUR   ? static_cast<std::int64_t>(input.at)
                        : (whence & 3) == SEEK_END ? size
                                                   : 0;
    std::int64_t target = base + offset;
    if (target < 0 || target > size) {
        return -1;
    }
    input.at = static_cast<std::size_t>(target);
    return target;
}

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

double VideoPlayer::ProbeLength(const std::string& bytes) {
    MemoryInput input{&bytes};
    constexpr int kBufferSize = 1 << 14;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferSize));
    AVIOContext* io =
        avio_alloc_context(buffer, kBufferSize, 0, &input, &ReadPacket, nullptr, &SeekInput);
    AVFormatContext* format = avformat_alloc_context();
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    auto release = [&] {
        avformat_close_input(&format);
        av_freep(&io->buffer);
        avio_context_free(&io);
    };
    int code = avformat_open_input(&format, nullptr, nullptr, nullptr);
    if (code < 0) {
        // avformat_open_input frees the context on failure.
        av_freep(&io->buffer);
        avio_context_free(&io);
        throw std::runtime_error("Not a readable video: " + AvError(code));
    }
    code = avformat_find_stream_info(format, nullptr);
    if (code < 0) {
        release();
        throw std::runtime_error("Not a readable video: " + AvError(code));
    }
    double seconds = format->duration > 0 ? double(format->duration) / AV_TIME_BASE : 0.0;
    release();
    return seconds;
}

void VideoPlayer::Awake() {
    (void)kRegistered;
    if (playOnAwake) {
        Play();
    }
}

void VideoPlayer::Prepare() {
    if (reading_ || prepared_) {
        return;
    }
    reading_ = WebRequest::Get(url);
}

void VideoPlayer::Play() {
    playing_ = true;
    Prepare();
}

void VideoPlayer::Pause() {
    playing_ = false;
}

void VideoPlayer::Stop() {
    playing_ = false;
    time_ = 0;
}

void VideoPlayer::Fail(const std::string& message) {
    Log::Error("VideoPlayer cannot play " + url + ": " + message);
    auto handlers = errorReceived_;
    for (auto& handler : handlers) {
        handler(*this, message);
    }
}

void VideoPlayer::Update() {
    if (reading_ && reading_->isDone()) {
        auto request = std::move(reading_);
        if (!request->succeeded()) {
            playing_ = false;
            Fail(request->error());
            return;
        }
        try {
            length_ = ProbeLength(request->text());
        } catch (const std::exception& error) {
            playing_ = false;
            Fail(error.what());
            return;
        }
        prepared_ = true;
        auto handlers = prepareCompleted_;
        for (auto& handler : handlers) {
            handler(*this);
        }
        return;
    }
    if (isPlaying()) {
        time_ += Time::unscaledDeltaTime();
        if (time_ >= length_) {
            if (isLooping && length_ > 0) {
                time_ -= length_ * static_cast<int>(time_ / length_);
            } else {
                playing_ = false;
                time_ = 0;
            }
        }
    }
}

}  // namespace engine
