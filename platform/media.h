#pragma once
// Sound and video components, and their registration with the type registry so that templates
// and scenes can carry them.

#include "platform/audio.h"
#include "platform/video.h"

namespace engine {

// Registers AudioSource ("clip", "loop", "playOnAwake", "volume", "mute") and VideoPlayer ("url",
// "playOnAwake", "isLooping"). Safe to call more than once.
void RegisterMediaTypes();

}  // namespace engine
