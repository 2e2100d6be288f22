#pragma once
// A video player component: a source address (any address a WebRequest reads), prepare and
// play. Preparing reads the file and probes its length with libavformat; "prepared" is reported
// on the main thread, in the frame the probe completes. Nothing is drawn: playback is a clock
// that runs with unscaled time up to the video's length.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene.h"

namespace engine {

class WebRequest;

class VideoPlayer final : public Behaviour {
  public:
    using EventHandler = std::function<void(VideoPlayer& source)>;
    using ErrorHandler = std::function<void(VideoPlayer& source, const std::string& message)>;

    // Serialised fields ("url", "isLooping", "playOnAwake").
    std::string url;
    bool isLooping = false;
    bool playOnAwake = false;

    // Handlers of "prepared" and of a failed prepare; they run on the main thread.
    void AddPrepareCompleted(EventHandler handler) {
        prepareCompleted_.push_back(std::move(handler));
    }
    void AddErrorReceived(ErrorHandler handler) { errorReceived_.push_back(std::move(handler)); }

    // Starts reading and probing url; a second call while preparing or prepared does nothing.
    void Prepare();
    // Plays once prepared (preparing first when needed).
    void Play();
    void Pause();
    void Stop();

    bool isPrepared() const { return prepared_; }
    bool isPlaying() const { return playing_ && prepared_; }
    // Seconds; 0 until prepared (and for a file whose container gives no duration).
    double length() const { return length_; }
    double time() const { return time_; }

    // Probes the duration of a video held in memory. Throws std::runtime_error when it is not a
    // readable video container.
    static double ProbeLength(const std::string& bytes);

  protected:
    void Awake() override;
    void Update() override;

  private:
    void Fail(const std::string& message);

    std::shared_ptr<WebRequest> reading_;
    std::vector<EventHandler> prepareCompleted_;
    std::vector<ErrorHandler> errorReceived_;
    bool prepared_ = false;
    bool playing_ = false;
    double length_ = 0;
    double time_ = 0;
};

}  // namespace engine
