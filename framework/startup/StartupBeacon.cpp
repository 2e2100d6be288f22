/*
 * Resolves the address before any routine starts, then waits for the answer inside one. A standard
 * exception from the settings ends in a red log line in Send, a failed request in two from GetUrl.
 */
#include "framework/startup/StartupBeacon.h"

#include <exception>
#include <memory>

#include "framework/common/Global.h"
#include "platform/http.h"
#include "platform/log.h"

namespace {

std::string Red(const std::string& line) {
    return "<color=red>" + line + "</color>";
}

}  // namespace

std::string StartupBeacon::Address(std::int32_t type) {
    return Global::ServerIP() + "?cmd=addLoading&type=" + std::to_string(type) +
           "&channel=" + std::to_string(kChannel);
}

void StartupBeacon::Send(engine::Behaviour& sender, std::int32_t type) {
    std::string url;
    try {
        url = Address(type);
    } catch (const std::exception& error) {
        engine::Log::Error(Red(error.what()));
        return;
    }
    // GetUrl takes the text by value, so the routine's own frame keeps it alive after Send has
    // returned.
    sender.StartCoroutine(GetUrl(std::move(url)));
}

engine::Routine StartupBeacon::GetUrl(std::string url) {
    const auto request = engine::WebRequest::Get(url);
    co_await request;
    if (!request->succeeded()) {
        engine::Log::Error(Red(url));
        engine::Log::Error(Red(request->error()));
        co_return;
    }
    engine::Log::Info(request->text());
}
