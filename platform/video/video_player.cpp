/*
 * Plays a video as a clock: a probe supplies the length and picture size, and a frame hook then
 * moves the time forward and reports the end. Prepare or Play starts the probe. A local path goes
 * straight to a worker thread, while any other address is fetched first and its bytes are handed
 * to a worker afterwards. The worker changes none of the player's state itself; its result comes
 * back through the main-thread queue to Deliver, which checks generation_ and preparingUrl_ to see
 * that it still belongs to the current source.
 */
#include <cmath>
#include <string_view>
#include <utility>

#include "platform/http.h"
#include "platform/log.h"
#include "platform/video.h"
#include "platform/video/video_probe.h"

namespace engine {

namespace {

constexpr std::string_view kFileScheme = "file://";

// A plain path (no scheme before the first '/') or a file:// address: probed in place.
bool IsLocalFile(std::string_view address) {
    if (address.starts_with(kFileScheme)) {
        return true;
    }
    const auto colon = address.find(':');
    return colon == std::string_view::npos || address.find('/') < colon;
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
    if (playOnAwake) {
        Play();
    }
}

void VideoPlayer::OnDestroy() {
    // Without the hook no later frame calls ProbeReadBytes, which could start another worker after
    // this join.
    hook_.Reset();
    JoinWorker();
}

void VideoPlayer::Prepare() {
    // A repeated call for the same url leaves a finished or running probe alone; after a failed
    // one both flags are false, so the next call tries again.
    if (preparingUrl_ != url) {  // a new source
        prepared_ = preparing_ = playing_ = false;
        time_ = 0;
    }
    if (!prepared_ && !preparing_) {
        StartProbe();
    }
}

void VideoPlayer::Play() {
    if (prepared_ && preparingUrl_ == url) {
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
    reading_.reset();
    // A result still queued from an earlier probe carries a smaller number, so Deliver drops it
    // even when the url is the same.
    ++generation_;
    preparing_ = true;
    preparingUrl_ = url;
    if (hook_.id() == 0) {
        // Also for a player that is not awake yet; the hook goes with the player.
        Engine& engine = this->engine();
        hook_ = engine.AddFrameHook(FramePhase::Input, [self = Ref<VideoPlayer>(this), &engine] {
            if (!self) {
                return;  // destroyed, not yet freed
            }
            self->ProbeReadBytes();
            if (self) {  // a handler may have destroyed it
                self->Advance(engine.clock().unscaledDeltaTime);
            }
        });
    }
    if (!IsLocalFile(url)) {
        reading_ = WebRequest::Get(url);
        return;
    }
    StartWorker([path = LocalPath(url)] { return ProbeVideoFile(path); });
}

void VideoPlayer::StartWorker(std::function<VideoFacts()> probe) {
    worker_ = std::make_unique<std::jthread>([queue = engine().mainThreadQueue(),
                                              self = Ref<VideoPlayer>(this),
                                              generation = generation_, probe = std::move(probe)] {
        // probe() runs on the worker while this capture is built, so the queued task only hands
        // over a finished result.
        queue->Post([self, result = Probe{generation, probe()}] {
            if (self) {
                self->Deliver(result);
            }
        });
    });
}

void VideoPlayer::ProbeReadBytes() {
    if (!reading_ || !reading_->isDone()) {
        return;
    }
    // Moving the request out empties reading_, so its response is handled once.
    const std::shared_ptr<WebRequest> request = std::move(reading_);
    if (!request->succeeded()) {
        Deliver(Probe{generation_, VideoFacts{"cannot be read: " + request->error()}});
        return;
    }
    StartWorker([bytes = request->bytes()] { return ProbeVideoBytes(bytes); });
}

void VideoPlayer::Deliver(const Probe& probe) {
    if (probe.generation != generation_ || preparingUrl_ != url) {
        return;  // the source changed while it was probed
    }
    preparing_ = false;
    if (!probe.facts.error.empty()) {
        playWhenPrepared_ = false;
        Log::Error("VideoPlayer cannot play " + url + ": " + probe.facts.error);
        const auto handlers = errorReceived_;
        for (const auto& handler : handlers) {
            handler(*this, probe.facts.error);
        }
        return;
    }
    prepared_ = true;
    length_ = probe.facts.length;
    width_ = probe.facts.width;
    height_ = probe.facts.height;
    // playing_ is set before the handlers run, so a handler that calls Pause has the last word.
    if (std::exchange(playWhenPrepared_, false)) {
        playing_ = true;
    }
    const auto handlers = prepareCompleted_;
    for (const auto& handler : handlers) {
        handler(*this);
    }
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
        // Keeps the overshoot: with a length of 10, a time of 10.25 continues at 0.25.
        time_ = std::fmod(time_, length_);
    } else {
        time_ = length_;
        playing_ = false;
    }
    const auto handlers = loopPointReached_;
    for (const auto& handler : handlers) {
        handler(*this);
    }
}

void VideoPlayer::JoinWorker() {
    if (worker_) {
        worker_->join();
        worker_.reset();
    }
}

}  // namespace engine
