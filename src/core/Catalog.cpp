// The catalog: lookups of categories and items by set and number, with range checks.
#include "core/Catalog.h"

#include "core/CatalogData.h"

#include <stdexcept>

namespace vornal::catalog {

namespace {

// setInfo picks a row by setIndex alone and never looks at the set field, so the order of the rows
// has to follow setIndex.
const SetInfo kSets[kSetCount] = {
    {HardwareSet::Basic, "Form2", "Основное железо", "Обычное железо"},
    {HardwareSet::Additional, "Form3", "Дополнительное железо", "Дополнительное железо"},
};

} // namespace

void checkItemNumber(int n)
{
    if (n < 1 || n > kItemsPerSet)
        throw std::out_of_range("item number " + std::to_string(n) + " is outside 1.." + std::to_string(kItemsPerSet));
}

void checkCategoryNumber(int k)
{
    if (k < 1 || k > kCategoriesPerSet)
        throw std::out_of_range("category number " + std::to_string(k) + " is outside 1.." +
                                std::to_string(kCategoriesPerSet));
}

int categoryOfItem(int n)
{
    checkItemNumber(n);
    // Subtracting 1 first keeps the last item of a group in its own category: with ten per
    // category, item 10 gives 9 / 10 + 1 = 1 and item 11 gives 2.
    return (n - 1) / kItemsPerCategory + 1;
}

int rowOfItem(int n)
{
    checkItemNumber(n);
    // The same zero-based step makes rows run 1..10: item 10 gives 9 % 10 + 1 = 10, and item 11
    // starts again at 1.
    return (n - 1) % kItemsPerCategory + 1;
}

const SetInfo &setInfo(HardwareSet set)
{
    return kSets[setIndex(set)];
}

CategoryInfo category(HardwareSet set, int k)
{
    // This has to come before the caption lookup, because operator[] on the array does no range
    // check of its own.
    checkCategoryNumber(k);
    const auto &captions = set == HardwareSet::Basic ? data::basicCategoryCaptions : data::additionalCategoryCaptions;
    return {k, "sGroupBox" + std::to_string(k), captions[static_cast<std::size_t>(k - 1)],
            kItemsPerCategory * (k - 1) + 1, kItemsPerCategory * k};
}

ItemInfo item(HardwareSet set, int n)
{
    checkItemNumber(n);
    const auto &items = set == HardwareSet::Basic ? data::basicItems : data::additionalItems;
    const auto &text = items[static_cast<std::size_t>(n - 1)];
    return {n, "sCheckBox" + std::to_string(n), text.caption, text.hint, categoryOfItem(n), rowOfItem(n)};
}

} // namespace vornal::catalog
