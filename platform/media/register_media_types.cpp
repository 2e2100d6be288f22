#include "platform/media.h"
#include "platform/template.h"

namespace engine {

namespace {

// Bundles check their templates' component types when they load, so these are known from the
// moment the engine library is.
const bool kRegisteredAtLoad = (RegisterMediaTypes(), true);

}  // namespace

void RegisterMediaTypes() {
    TypeRegistry& registry = TypeRegistry::Instance();
    registry.Register<AudioSource>("AudioSource")
        .Field("clip", &AudioSource::clip)
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("volume", &AudioSource::volume);
    registry.Register<VideoPlayer>("VideoPlayer")
        .Field("url", &VideoPlayer::url)
        .Field("isLooping", &VideoPlayer::isLooping)
        .Field("playOnAwake", &VideoPlayer::playOnAwake);
}

}  // namespace engine
