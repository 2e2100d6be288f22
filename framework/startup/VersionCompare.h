#pragma once
// Comparisons of versions: decimal parts separated by '.', major and minor first. Parts of any
// length compare by their value; a part that is not a number, or is missing, reads as 0.

#include <string_view>

class VersionCompare {
  public:
    // Whether v1 is greater than v2, part by part over v1's parts from the left.
    static bool CheckVersionV1DyV2(std::string_view v1, std::string_view v2);
    // Whether v1 is ahead of v2 in major and minor; later parts are ignored.
    static bool CheckLocalVersion(std::string_view v1, std::string_view v2);
    // A server version the comparisons can take: not empty, at least two parts, every part a
    // number, and no fewer parts than the local version.
    static bool IsWellFormedServerVersion(std::string_view server, std::string_view local);
};
