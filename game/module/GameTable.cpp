/*
 * Builds a level's display line from two columns of its row.
 */
#include "GameTable.h"

std::string GameTable::LevelLine(std::int32_t id) const {
    return GetValueByID(id, "Name") + ": " + std::to_string(GetInt(GetValueByID(id, "Coins"))) +
           " coins";
}
