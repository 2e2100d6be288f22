/*
 * Keeps one shared component that passes a successful share on to the SDK event bus; a cancelled
 * share raises nothing.
 */
#include "sdk/tools/NativeShare.h"

#include "framework/core/FindOrCreateComponent.h"
#include "platform/log.h"
#include "sdk/common/SDKEventDispatcher.h"

engine::Ref<NativeShare> NativeShare::Instance() {
    // Once its object is gone the reference tests false, so the next call finds or creates
    // another.
    if (!_instance) {
        _instance = FindOrCreateComponent<NativeShare>();
    }
    return _instance;
}

void NativeShare::DoNativeShare(const std::string& /*desc*/) {
    engine::Log::Info("DoNativeShare");
}

void NativeShare::OnShareSuccess(const std::string& /*result*/) {
    SDK::Common::SDKEventDispatcher::Instance().Dispatch("ShareSuccess");
}

void NativeShare::OnShareCancel(const std::string& /*result*/) {}
