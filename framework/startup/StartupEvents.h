#pragma once
// The names of the start-up events that the start-up driver and the game code raise and the
// download panel answers. All travel on UIDispatcher except OffLineLogin, which the game code
// raises on SocketDispatcher.

#include <string_view>

struct StartupEvents {
    // From the start-up driver.
    static constexpr std::string_view EnterDecompress = "EnterDecompress";
    static constexpr std::string_view UpdateProcess = "UpdateProcess";  // a float, 0 to 1
    static constexpr std::string_view EnterDownLoad = "EnterDownLoad";
    static constexpr std::string_view ShowUpdateApp = "ShowUpdateApp";
    static constexpr std::string_view StartLoginGame = "StartLoginGame";
    // From the game code.
    static constexpr std::string_view RequestSeverData = "RequestSeverData";
    static constexpr std::string_view LoginComplete = "LoginComplete";
    static constexpr std::string_view ServerLoginNotice = "ServerLoginNotice";
    static constexpr std::string_view OffLineLogin = "OffLineLogin";
};
