#include <sndfile.h>

#include <cmath>
#include <system_error>

#include "platform/audio.h"
#include "platform/engine/surviving_instance.h"
#include "platform/log.h"

namespace engine {

// A WAV file growing under a temporary name beside its destination, renamed into place when
// complete; removed when abandoned.
class AudioMixer::Recorder {
  public:
    explicit Recorder(std::filesystem::path path)
        : path_(std::move(path)),
          temporary_(path_.parent_path() / ("." + path_.filename().string() + ".recording")) {
        if (!path_.has_filename()) {
            throw AudioError("Cannot record the mix to " + path_.string() + ": not a file name");
        }
        SF_INFO info{};
        info.samplerate = kOutputRate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        file_ = sf_open(temporary_.c_str(), SFM_WRITE, &info);
        if (file_ == nullptr) {
            throw AudioError("Cannot record the mix to " + path_.string() + ": " +
                             sf_strerror(nullptr));
        }
        sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    }
    ~Recorder() {
        if (file_ != nullptr) {
            sf_close(file_);
            std::error_code ignored;
            std::filesystem::remove(temporary_, ignored);
        }
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    void Write(const float* stereo, std::int64_t frames) {
        if (sf_writef_float(file_, stereo, frames) != frames) {
            throw AudioError("Cannot record the mix to " + path_.string() + ": " +
                             sf_strerror(file_));
        }
    }

    void Complete() {
        const int closed = sf_close(file_);
        file_ = nullptr;
        std::error_code error;
        if (closed == 0) {
            std::filesystem::rename(temporary_, path_, error);
        }
        if (closed != 0 || error) {
            std::error_code ignored;
            std::filesystem::remove(temporary_, ignored);
            throw AudioError("Cannot complete the recording " + path_.string() + ": " +
                             (closed != 0 ? sf_error_number(closed) : error.message()));
        }
    }

  private:
    std::filesystem::path path_;
    std::filesystem::path temporary_;
    SNDFILE* file_ = nullptr;
};

AudioMixer::AudioMixer() = default;
AudioMixer::~AudioMixer() = default;

AudioMixer& AudioMixer::current() {
    return SurvivingInstance<AudioMixer>("AudioMixer");
}

void AudioMixer::Awake() {
    hook_ = engine().AddFrameHook(FramePhase::Input,
                                  [this] { MixFrame(engine().clock().unscaledDeltaTime); });
}

void AudioMixer::OnDestroy() {
    engine().RemoveFrameHook(hook_);
    if (recording()) {
        try {
            StopRecording();
        } catch (const AudioError& error) {
            Log::Error(error.what());
        }
    }
}

void AudioMixer::Join(AudioSource& source) {
    sources_.emplace_back(&source);
}

void AudioMixer::StartRecording(const std::filesystem::path& path) {
    if (recorder_) {
        throw AudioError("Cannot record the mix to " + path.string() + ": already recording to " +
                         recorder_->path().string());
    }
    recorder_ = std::make_unique<Recorder>(path);
}

void AudioMixer::StopRecording() {
    if (!recorder_) {
        throw AudioError("The mix is not being recorded");
    }
    std::unique_ptr<Recorder> recorder = std::move(recorder_);
    recorder->Complete();
}

void AudioMixer::MixFrame(double seconds) {
    // Whole output frames from the running total, so frame times that do not divide the rate
    // neither drift nor lose samples.
    mixedSeconds_ += seconds;
    const auto target = static_cast<std::int64_t>(std::llround(mixedSeconds_ * kOutputRate));
    const std::int64_t frames = target - mixedFrames_;
    mixedFrames_ = target;
    if (frames <= 0) {
        return;
    }
    float* stereo = nullptr;
    if (recorder_) {
        buffer_.assign(static_cast<std::size_t>(frames) * 2, 0.0f);
        stereo = buffer_.data();
    }
    std::erase_if(sources_, [](const Ref<AudioSource>& source) { return !source; });
    for (const Ref<AudioSource>& source : sources_) {
        if (source->isActiveAndEnabled()) {
            source->Advance(frames, kOutputRate, stereo);
        }
    }
    if (recorder_) {
        try {
            recorder_->Write(stereo, frames);
        } catch (const AudioError& error) {
            Log::Error(std::string(error.what()) + "; the recording is abandoned");
            recorder_.reset();
        }
    }
}

}  // namespace engine
