#pragma once
// The start-up texts in three languages, read from the package before any content is downloaded.

#include <cstdint>
#include <string>

#include "framework/common/BaseData.h"

class LocalLanguageData : public BaseData {
  public:
    LocalLanguageData() { InitData("LocalLanguage.txt"); }

    // The text of the section registered for id; std::out_of_range for an unknown ID or a
    // section without that language.
    const std::string& GetChinese(std::int32_t id) const { return GetValueByID(id, "Chinese"); }
    const std::string& GetEnglish(std::int32_t id) const { return GetValueByID(id, "English"); }
    const std::string& GetOldChinese(std::int32_t id) const {
        return GetValueByID(id, "OldChinese");
    }
};
