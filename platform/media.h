#pragma once
// Sound and video components, and their registration with the type registry so that templates
// and scenes can carry them.

#include "platform/audio.h"
#include "platform/video.h"

namespace engine {

// Registers AudioSource ("clip", "loop", "playOnAwake", "volume") and VideoPlayer ("url",
// "isLooping", "playOnAwake"). Done when the engine library loads; calling it again (after a
// registry change) registers them anew.
void RegisterMediaTypes();

}  // namespace engine
