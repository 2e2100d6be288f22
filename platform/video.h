#pragma once
// A video player component: a source address (any address a WebRequest reads), prepare and
// play. Preparing probes the video's length and picture size with libavformat on a worker thread
// (a local file in place, other addresses once read); "prepared" is reported on the main thread in
// a later frame. Nothing is drawn: playback is a clock that runs with unscaled time, and passing
// the end reports "loop point reached".

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine.h"
#include "platform/scene.h"

namespace engine {

class WebRequest;
struct VideoFacts;

class VideoPlayer final : public Behaviour {
  public:
    using EventHandler = std::function<void(VideoPlayer& source)>;
    using ErrorHandler = std::function<void(VideoPlayer& source, const std::string& message)>;

    VideoPlayer();
    ~VideoPlayer() override;

    // Serialised fields ("url", "isLooping", "playOnAwake").
    std::string url;
    bool isLooping = false;
    // Plays (preparing first) when the player is created.
    bool playOnAwake = false;

    // Handlers run on the main thread. Prepared; the source is missing or not a video (the
    // message says which and why); playback passed the end (a looping video wraps, another stops).
    void AddPrepareCompleted(EventHandler handler) {
        prepareCompleted_.push_back(std::move(handler));
    }
    void AddErrorReceived(ErrorHandler handler) { errorReceived_.push_back(std::move(handler)); }
    void AddLoopPointReached(EventHandler handler) {
        loopPointReached_.push_back(std::move(handler));
    }

    // Starts probing url, unless it is prepared or being prepared already (a url changed since
    // counts as a new source).
    void Prepare();
    // Plays from where it stands, preparing first when needed.
    void Play();
    void Pause();
    // Stops and rewinds; the probed facts stay.
    void Stop();

    bool isPrepared() const { return prepared_; }
    bool isPlaying() const { return playing_; }
    // Seconds into the video.
    double time() const { return time_; }
    // Seconds, known once prepared (0 before, and for a container that does not say).
    double length() const { return length_; }
    int width() const { return width_; }
    int height() const { return height_; }

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    struct Probe;
    void StartProbe();
    // Probes on a worker thread; the result reaches Deliver through the main thread's queue.
    void StartWorker(std::function<VideoFacts()> probe);
    void ProbeReadBytes();
    void Deliver(const Probe& probe);
    void Advance(double seconds);
    void JoinWorker();

    std::vector<EventHandler> prepareCompleted_;
    std::vector<ErrorHandler> errorReceived_;
    std::vector<EventHandler> loopPointReached_;

    std::string preparingUrl_;  // the url that the last probe started with
    std::shared_ptr<WebRequest> reading_;
    bool preparing_ = false;
    bool prepared_ = false;
    bool playWhenPrepared_ = false;
    bool playing_ = false;
    double time_ = 0;
    double length_ = 0;
    int width_ = 0;
    int height_ = 0;

    std::uint64_t generation_ = 0;  // a probe of an older source is dropped
    std::unique_ptr<std::jthread> worker_;
    ScopedFrameHook hook_;
};

}  // namespace engine
