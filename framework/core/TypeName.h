#pragma once

#include <string>
#include <typeinfo>

// A type's full name as scene objects are named after it: namespaces joined by points
// ("SDK.Ad.AdMgr"), the bare class name for a class without namespace ("UIMgr").
std::string FullTypeName(const std::type_info& type);
