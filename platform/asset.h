#pragma once
// Assets: content objects (templates, sound clips, sprites, texts, raw bytes) that a bundle or the
// app package provides. They are engine objects, so a destroyed asset reads as absent through
// every Ref to it; unloading a bundle destroys every asset taken from it.

#include <functional>
#include <string>
#include <string_view>

#include "platform/scene/object.h"

namespace engine {

class Asset : public Object {
  public:
    ~Asset() override = default;
    // Ends the asset's life: every Ref to it reads as absent from now on.
    void Release() { MarkDestroyed(); }

  protected:
    explicit Asset(std::string name) : Object(std::move(name)) {}
};

// Finds an asset by name for a template's asset references; nullptr when there is none.
using AssetResolver = std::function<Asset*(std::string_view name)>;

}  // namespace engine
