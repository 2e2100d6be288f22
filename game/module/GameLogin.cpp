/*
 * Picks one of two buses at start: an away server means a single message with an empty payload,
 * and no login-complete follows it.
 */
#include "GameLogin.h"

#include <cstdint>
#include <span>
#include <string>

#include "framework/codec/SocketDispatcher.h"
#include "framework/core/UIDispatcher.h"

void GameLogin::Start() {
    if (serverAway) {
        SocketDispatcher::Instance().Dispatch(OffLineLogin, std::span<const std::uint8_t>());
        return;
    }
    UIDispatcher& bus = UIDispatcher::Instance();
    bus.Dispatch(std::string(RequestSeverData));
    bus.Dispatch(std::string(LoginComplete));
}
