#pragma once

#include "core/Types.h"

#include <array>
#include <string_view>

namespace vornal {

// What one profession command loads into one hardware window.
struct PointTable {
    HardwareSet set;
    Profession profession;
    std::array<int, kItemsPerSet> values; // value of item n at index n - 1
    std::string_view message;             // the window's status line

    int value(int n) const;
};

PointTable pointTable(HardwareSet set, Profession profession);

} // namespace vornal
