#pragma once

#include <cstdint>

namespace vornal {

// The two hardware windows of the game, in window order.
enum class HardwareSet { Basic, Additional };

// In the order of the profession menu.
enum class Profession { Writer, OfficeWorker, Animator, Dj, Programmer };

inline constexpr int kCategoriesPerSet = 5;
inline constexpr int kItemsPerCategory = 10;
inline constexpr int kItemsPerSet = kCategoriesPerSet * kItemsPerCategory;
inline constexpr int kProfessionCount = 5;
inline constexpr int kSetCount = 2;

inline constexpr HardwareSet kAllSets[kSetCount] = {HardwareSet::Basic, HardwareSet::Additional};
inline constexpr Profession kAllProfessions[kProfessionCount] = {
    Profession::Writer, Profession::OfficeWorker, Profession::Animator, Profession::Dj, Profession::Programmer};

constexpr int setIndex(HardwareSet set)
{
    return set == HardwareSet::Basic ? 0 : 1;
}
constexpr int professionIndex(Profession p)
{
    return static_cast<int>(p);
}

} // namespace vornal
