/*
 * Keeps one shared list of sources and moves the active ones on by unscaled time in every frame of
 * the engine it is hooked to. While recording, each step first grows the output buffer with
 * silence, then lets the sources add their sound to that new tail. Stopping writes the buffer to a
 * temporary file and renames it over the target.
 */
#include <sndfile.h>

#include <cmath>
#include <stdexcept>
#include <system_error>

#include "platform/audio.h"
#include "platform/content/atomic_file.h"
#include "platform/engine.h"

namespace engine {

namespace {

// Main thread only, as every source is.
struct MixerState {
    std::vector<Ref<AudioSource>> sources;
    std::weak_ptr<TaskQueue> hookedEngine;  // identifies the engine whose frame drives the mix
    bool recording = false;
    std::vector<float> output;
    double recordedSeconds = 0;
};

MixerState& State() {
    static MixerState state;
    return state;
}

}  // namespace

void AudioMixer::Join(AudioSource& source) {
    MixerState& state = State();
    Engine& engine = source.engine();
    // The first source of another engine drops the old engine's sources and hooks the new frame
    // loop. A weak pointer to a queue that is gone locks to null, so it cannot match a live
    // engine's queue.
    if (state.hookedEngine.lock() != engine.mainThreadQueue()) {
        state.hookedEngine = engine.mainThreadQueue();
        state.sources.clear();
        // Kept for the engine's whole life.
        engine.AddFrameHook(FramePhase::Tweens, [] { Advance(Time::unscaledDeltaTime()); })
            .Release();
    }
    state.sources.emplace_back(&source);
}

void AudioMixer::Leave(AudioSource& source) {
    std::erase_if(State().sources, [&](const Ref<AudioSource>& joined) {
        return !joined || joined.get() == &source;
    });
}

void AudioMixer::Advance(double seconds) {
    MixerState& state = State();
    std::size_t frames = 0;
    if (state.recording) {
        // Flooring the running total instead of each step carries the fractions over. Steps of
        // 1/64 s are 689.0625 frames each: fifteen steps add 689 frames and the sixteenth adds
        // 690, 11025 in all.
        auto before = static_cast<std::size_t>(std::floor(state.recordedSeconds * kOutputRate));
        state.recordedSeconds += seconds;
        auto after = static_cast<std::size_t>(std::floor(state.recordedSeconds * kOutputRate));
        frames = after - before;
        state.output.resize(state.output.size() + frames * 2, 0.0f);
    }
    std::erase_if(state.sources, [](const Ref<AudioSource>& source) { return !source; });
    // A source may leave while others advance; walk a copy.
    auto sources = state.sources;
    for (const auto& source : sources) {
        if (source && source->isActiveAndEnabled()) {
            source->Advance(seconds, state.recording ? &state.output : nullptr, kOutputRate,
                            frames);
        }
    }
}

void AudioMixer::StartRecording() {
    MixerState& state = State();
    state.recording = true;
    state.output.clear();
    state.recordedSeconds = 0;
}

bool AudioMixer::recording() {
    return State().recording;
}

const std::vector<float>& AudioMixer::recorded() {
    return State().output;
}

void AudioMixer::StopRecording(const std::filesystem::path& path) {
    MixerState& state = State();
    state.recording = false;
    SF_INFO info{};
    info.samplerate = kOutputRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    const auto temporary = TemporaryBeside(path);
    SNDFILE* file = sf_open(temporary.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        throw std::runtime_error("Cannot write " + path.string() + ": " + sf_strerror(nullptr));
    }
    // Overlapping sources can sum past full scale; with clipping on, such samples saturate in the
    // 16-bit conversion instead of wrapping round.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const auto frames = static_cast<sf_count_t>(state.output.size() / 2);
    bool written = sf_writef_float(file, state.output.data(), frames) == frames;
    // sf_close stands first in the condition so that the file is closed even after a short write.
    written = sf_close(file) == 0 && written;
    std::error_code code;
    if (written) {
        std::filesystem::rename(temporary, path, code);
    }
    if (!written || code) {
        std::filesystem::remove(temporary, code);
        throw std::runtime_error("Cannot write " + path.string());
    }
}

}  // namespace engine
