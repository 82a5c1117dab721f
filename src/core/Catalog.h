#pragma once

#include "core/Types.h"

#include <string>
#include <string_view>

namespace vornal {

// Fixed texts and numbering of the two hardware sets. Numbers outside
// 1..kCategoriesPerSet (categories) or 1..kItemsPerSet (items) throw
// std::out_of_range.
namespace catalog {

// A set's categories stand side by side in its window, one group box each,
// this many pixels (at 96 dots per inch) apart; the window is as wide as the
// row of them.
inline constexpr int kCategoryPitch = 168;

struct SetInfo {
    HardwareSet set;
    std::string_view windowName; // objectName of the set's window
    std::string_view windowCaption;
    std::string_view menuCaption; // caption of the set's profession sub-command
};

struct CategoryInfo {
    int number;               // k, 1..5, left to right
    std::string groupBoxName; // sGroupBox<k>
    std::string_view caption;
    int firstItem; // 10k - 9
    int lastItem;  // 10k
};

struct ItemInfo {
    int number;               // n, 1..50
    std::string checkBoxName; // sCheckBox<n>
    std::string_view caption;
    std::string_view hint;
    int category; // k = (n - 1) / 10 + 1
    int row;      // r = (n - 1) % 10 + 1, 1 at the top
};

const SetInfo &setInfo(HardwareSet set);
CategoryInfo category(HardwareSet set, int k);
ItemInfo item(HardwareSet set, int n);

int categoryOfItem(int n);
int rowOfItem(int n);
void checkItemNumber(int n);
void checkCategoryNumber(int k);

} // namespace catalog
} // namespace vornal
