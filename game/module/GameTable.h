#pragma once
// The game's data table "GameTable.txt" in the downloaded tables: one section per level with its
// name and the coins it gives.

#include <cstdint>
#include <string>

#include "framework/common/BaseData.h"

class GameTable : public BaseData {
  public:
    static constexpr const char* kFileName = "GameTable.txt";

    GameTable() { InitData(kFileName); }

    // "NAME: N coins" for the level of this ID; std::out_of_range for an unknown one.
    std::string LevelLine(std::int32_t id) const;
};
