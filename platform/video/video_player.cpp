#include <cmath>
#include <string_view>
#include <utility>

#include "platform/log.h"
#include "platform/video.h"
#include "platform/video/video_probe.h"

namespace engine {

namespace {

constexpr std::string_view kFileScheme = "file://";

// A plain path (no scheme) or a file:// address names a local file.
bool IsLocalFile(std::string_view address) {
    if (address.starts_with(kFileScheme)) {
        return true;
    }
    const auto colon = address.find(':');
    const auto slash = address.find('/');
    return colon == std::string_view::npos || (slash != std::string_view::npos && slash < colon);
}

std::string LocalPath(std::string_view address) {
    if (address.starts_with(kFileScheme)) {
        address.remove_prefix(kFileScheme.size());
    }
    return std::string(address);
}

}  // namespace

struct VideoPlayer::Probe {
    std::uint64_t generation = 0;
    VideoFacts facts;
};

VideoPlayer::VideoPlayer() = default;

VideoPlayer::~VideoPlayer() {
    JoinWorker();
}

void VideoPlayer::Awake() {
    hook_ = engine().AddFrameHook(FramePhase::Input,
                                  [this] { Advance(engine().clock().unscaledDeltaTime); });
    if (playOnAwake && (useBytes_ || !url.empty())) {
        Play();
    }
}

void VideoPlayer::OnDestroy() {
    engine().RemoveFrameHook(hook_);
    JoinWorker();
}

void VideoPlayer::SetSourceBytes(std::vector<std::uint8_t> bytes) {
    sourceBytes_ = std::move(bytes);
    useBytes_ = !sourceBytes_.empty();
    ++generation_;  // a probe of the previous source no longer counts
    preparing_ = prepared_ = playing_ = false;
}

bool VideoPlayer::SourceChanged() const {
    return !useBytes_ && url != preparedUrl_;
}

void VideoPlayer::Prepare() {
    if (SourceChanged()) {
        prepared_ = preparing_ = playing_ = false;
        time_ = 0;
    }
    if (!prepared_ && !preparing_) {
        StartProbe();
    }
}

void VideoPlayer::Play() {
    if (prepared_ && !SourceChanged()) {
        playing_ = true;
        return;
    }
    playWhenPrepared_ = true;
    Prepare();
}

void VideoPlayer::Pause() {
    playing_ = false;
    playWhenPrepared_ = false;
}

void VideoPlayer::Stop() {
    Pause();
    time_ = 0;
}

void VideoPlayer::StartProbe() {
    JoinWorker();
    const std::uint64_t generation = ++generation_;
    preparing_ = true;
    preparedUrl_ = url;
    std::shared_ptr<TaskQueue> queue = engine().mainThreadQueue();
    Ref<VideoPlayer> self(this);
    auto deliver = [queue, self, generation](VideoFacts facts) {
        queue->Post([self, probe = Probe{generation, std::move(facts)}] {
            if (self) {
                self->Deliver(probe);
            }
        });
    };

    if (!useBytes_ && IsLocalFile(url)) {
        worker_ = std::make_unique<std::jthread>(
            [deliver, path = LocalPath(url)] { deliver(ProbeVideoFile(path)); });
        return;
    }
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    std::string name = useBytes_ ? std::string("video bytes") : url;
    if (useBytes_) {
        *bytes = sourceBytes_;
    } else if (!reader_) {
        deliver(VideoFacts{url + " cannot be read: no reader serves its address"});
        return;
    } else {
        try {
            *bytes = reader_(url);
        } catch (const std::exception& error) {
            deliver(VideoFacts{url + " cannot be read: " + error.what()});
            return;
        }
    }
    worker_ = std::make_unique<std::jthread>(
        [deliver, name, bytes] { deliver(ProbeVideoBytes(name, *bytes)); });
}

void VideoPlayer::Deliver(const Probe& probe) {
    if (probe.generation != generation_ || SourceChanged()) {
        return;  // the source changed while it was probed
    }
    preparing_ = false;
    if (!probe.facts.error.empty()) {
        playWhenPrepared_ = false;
        Log::Error("VideoPlayer \"" + gameObject().name() + "\": " + probe.facts.error);
        errorReceived.Invoke(*this, probe.facts.error);
        return;
    }
    prepared_ = true;
    length_ = probe.facts.length;
    width_ = probe.facts.width;
    height_ = probe.facts.height;
    if (std::exchange(playWhenPrepared_, false)) {
        playing_ = true;
    }
    prepareCompleted.Invoke(*this);
}

void VideoPlayer::Advance(double seconds) {
    if (!playing_ || !isActiveAndEnabled()) {
        return;
    }
    time_ += seconds;
    if (length_ <= 0 || time_ < length_) {
        return;
    }
    if (isLooping) {
        time_ = std::fmod(time_, length_);
    } else {
        time_ = length_;
        playing_ = false;
    }
    loopPointReached.Invoke(*this);
}

void VideoPlayer::JoinWorker() {
    if (worker_) {
        worker_->join();
        worker_.reset();
    }
}

}  // namespace engine
