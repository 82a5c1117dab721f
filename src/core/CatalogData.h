/*
 * Declares constant tables, defined elsewhere, that hold each hardware set's texts and points.
 * Item and category tables are zero-based, so callers check a 1-based number and subtract 1. Point
 * rows are per item, with one column per profession; messages are per profession.
 */
#pragma once

// Raw tables behind Catalog and PointTable; use those, not this header.

#include "core/Types.h"

#include <array>
#include <string_view>

namespace vornal::data {

struct ItemText {
    std::string_view caption;
    std::string_view hint;
};

extern const std::array<std::string_view, kCategoriesPerSet> basicCategoryCaptions;
extern const std::array<std::string_view, kCategoriesPerSet> additionalCategoryCaptions;
extern const std::array<ItemText, kItemsPerSet> basicItems;
extern const std::array<ItemText, kItemsPerSet> additionalItems;
extern const std::array<std::array<int, kProfessionCount>, kItemsPerSet> basicPoints;
extern const std::array<std::array<int, kProfessionCount>, kItemsPerSet> additionalPoints;
extern const std::array<std::string_view, kProfessionCount> basicMessages;
extern const std::array<std::string_view, kProfessionCount> additionalMessages;

} // namespace vornal::data
