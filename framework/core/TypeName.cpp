/*
 * Turns a C++ type name into a dotted one by replacing each "::" with a point, so "SDK::Ad::AdMgr"
 * becomes "SDK.Ad.AdMgr".
 */
#include "framework/core/TypeName.h"

#include "platform/scene/object.h"

std::string FullTypeName(const std::type_info& type) {
    std::string name = engine::DescribeType(type);
    std::string dotted;
    dotted.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name.compare(i, 2, "::") == 0) {
            dotted += '.';
            ++i;
        } else {
            dotted += name[i];
        }
    }
    return dotted;
}
