#pragma once
// The video player: probes a video's length and picture size with libavformat, reports
// "prepared" on the main thread, and runs playback time with the frame clock (unscaled), raising
// "loop point reached" when playback passes the end.
//
// Sources are plain paths, file:// addresses, or any other address that the player's address
// reader turns into bytes (package "jar:" addresses, for instance). Probing runs on a worker
// thread; its result is handed to the main thread and delivered in a later frame.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/ui/ui_event.h"

namespace engine {

class VideoPlayer final : public Behaviour {
  public:
    // Reads an address that is neither a plain path nor a file:// address; throws when it
    // cannot. Called on the main thread from Prepare.
    using AddressReader = std::function<std::vector<std::uint8_t>(const std::string& address)>;

    VideoPlayer();
    ~VideoPlayer() override;

    // Serialised fields ("url", "playOnAwake", "isLooping").
    std::string url;
    // Plays (preparing first) when the player is created (when its Awake runs).
    bool playOnAwake = true;
    bool isLooping = false;

    // Addresses other than paths and file:// are read through reader (empty: none are).
    void SetAddressReader(AddressReader reader) { reader_ = std::move(reader); }
    // Plays video bytes held in memory (one video file's whole content) instead of url; empty
    // bytes go back to url.
    void SetSourceBytes(std::vector<std::uint8_t> bytes);

    // Starts probing the source, unless it is prepared or being prepared already (a url changed
    // since counts as a new source). Ends with prepareCompleted or errorReceived in a later frame.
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
    // Seconds, known once prepared (0 before, and for a video that does not say).
    double length() const { return length_; }
    int width() const { return width_; }
    int height() const { return height_; }

    UIEvent<VideoPlayer&> prepareCompleted;
    // Playback passed the end: a looping video wraps, another stops.
    UIEvent<VideoPlayer&> loopPointReached;
    // The source is missing or not a video; the message says which and why.
    UIEvent<VideoPlayer&, const std::string&> errorReceived;

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    struct Probe;
    bool SourceChanged() const;
    void StartProbe();
    void Deliver(const Probe& probe);
    void Advance(double seconds);
    void JoinWorker();

    AddressReader reader_;
    std::vector<std::uint8_t> sourceBytes_;
    bool useBytes_ = false;
    std::string preparedUrl_;  // the url that the last probe started with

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
    Engine::HookId hook_ = 0;
};

}  // namespace engine
