#pragma once
// A decimal written as its text ("0.1"), for tables of exact values.

#include "framework/common/Decimal.h"

namespace test {

inline Decimal D(const char* text) {
    return Decimal::Parse(text);
}

}  // namespace test
