#pragma once
// The key that update signatures are checked with.

#include <optional>

#include "platform/verify.h"

// The framework settings' update signing key; none when they hold none or could not be read.
// Logs nothing: Global warned at start that updates are unchecked.
std::optional<engine::PublicKey> UpdateSigningKey();
