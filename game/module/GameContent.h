#pragma once
// What this build of the module says on screen: the content version it was built for, given by
// the build (GAME_CONTENT_VERSION), so that a downloaded module shows itself.

#include <string_view>

#ifndef GAME_CONTENT_VERSION
#define GAME_CONTENT_VERSION "1.0.0"
#endif

inline constexpr std::string_view kGameContentTitle = "Sample game, content " GAME_CONTENT_VERSION;
