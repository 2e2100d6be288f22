#pragma once
// The shop's data table "ShopTable.txt" in the downloaded tables: one section per item, with its
// name and its price in coins.

#include <cstdint>
#include <string>

#include "framework/common/BaseData.h"
#include "framework/common/Decimal.h"

class ShopTable : public BaseData {
  public:
    static constexpr const char* kFileName = "ShopTable.txt";

    ShopTable() { InitData(kFileName); }

    // Both throw std::out_of_range for an ID the table does not have.
    std::string ItemName(std::int32_t id) const { return GetValueByID(id, "Name"); }
    Decimal Price(std::int32_t id) const { return Decimal::Parse(GetValueByID(id, "Price")); }
};
