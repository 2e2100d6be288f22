/*
 * Fetches the key from Global's settings, turning a standard exception into no key.
 */
#include "framework/startup/UpdateSigning.h"

#include <exception>

#include "framework/common/Global.h"

std::optional<engine::PublicKey> UpdateSigningKey() {
    try {
        return Global::Settings().updateSigningKey;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
