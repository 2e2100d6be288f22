#pragma once
// The record of a login reply, which the game code fills and keeps. Both records start empty.

#include <cstdint>
#include <optional>
#include <string>

// The session data of a login reply.
struct Data {
    std::int32_t maintainValue = 0;
    std::int64_t accountId = 0;
    std::string gateToken;
    std::int32_t serverId = 0;
    std::string loginPath;
};

struct LoginData {
    std::int32_t code = 0;
    std::optional<Data> data;  // absent when the reply carries none
    std::string message;
};
