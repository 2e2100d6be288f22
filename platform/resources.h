#pragma once
// Built-in templates: the JSON templates the app package carries under "res/" + name + ".json",
// beside the package data under "assets/". They hold no asset references of their own beyond
// what the engine draws (colours, type), so they load without bundles.

#include <memory>
#include <string_view>

#include "platform/template.h"

namespace engine {

class Resources {
  public:
    // The built-in template name of the current device's app package, read once per package and
    // kept; nullptr when the package has none by that name. Throws ContentError when the package
    // cannot be read or the name is not a safe entry name, TemplateError when the template is
    // not valid.
    static std::shared_ptr<const Template> LoadTemplate(std::string_view name);
    // Instantiates the built-in template under parent; an absent ref when there is none.
    static Ref<GameObject> Instantiate(std::string_view name, Transform* parent = nullptr);
};

}  // namespace engine
