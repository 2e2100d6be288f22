#pragma once
// Receives the share sheet's result on the scene object "NativeShare" and announces a success on
// the SDK bus. The object lives in the current scene only.

#include <string>

#include "platform/scene.h"

class NativeShare : public engine::Behaviour {
  public:
    // The recorded instance, else one found in the loaded scenes, else one on a new object.
    static engine::Ref<NativeShare> Instance();

    void DoNativeShare(const std::string& desc);
    // Raises "ShareSuccess" without payload on the SDK event bus.
    void OnShareSuccess(const std::string& result);
    void OnShareCancel(const std::string& result);

  private:
    static inline engine::Ref<NativeShare> _instance;
};
