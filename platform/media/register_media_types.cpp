#include "platform/media.h"
#include "platform/template.h"

namespace engine {

void RegisterMediaTypes() {
    TypeRegistry& registry = TypeRegistry::Instance();
    registry.Register<AudioSource>("AudioSource")
        .Field("clip", &AudioSource::clip)
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("volume", &AudioSource::volume)
        .Field("mute", &AudioSource::mute);
    registry.Register<VideoPlayer>("VideoPlayer")
        .Field("url", &VideoPlayer::url)
        .Field("playOnAwake", &VideoPlayer::playOnAwake)
        .Field("isLooping", &VideoPlayer::isLooping);
}

}  // namespace engine
