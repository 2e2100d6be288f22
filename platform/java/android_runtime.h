#pragma once
// The Android runtime's four operations, which the bridge calls on an Android device: each is
// recorded in the journal before the class answers it.

#include <string_view>
#include <vector>

#include "platform/java.h"

namespace engine::android {

JavaObject Construct(std::string_view className, std::vector<JavaValue> arguments);
JavaValue Call(const JavaObject& target, std::string_view method, std::vector<JavaValue> arguments);
JavaValue GetStatic(std::string_view className, std::string_view field);
JavaValue CallStatic(std::string_view className, std::string_view method,
                     std::vector<JavaValue> arguments);

// java.lang.ClassNotFoundException unless the runtime answers the class.
void RequireClass(std::string_view className);

}  // namespace engine::android
