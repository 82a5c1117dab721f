// The ten point tables: values over every table and category, one top and one bottom item per category, the status
// lines word for word, and values out of range.
#include "core/PointTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <string>

using namespace vornal;

namespace {

// Compares the tables that pointTable() returns with expected values, through two parameterised
// GoogleTest suites and three plain tests. Each row of a suite reaches its one test body through
// GetParam(), and that body builds the table for the row's set and profession and compares one
// value or the message. The plain tests walk all sets and professions or probe the ends of the
// item range. No table is shared, so the tests can run in any order.
struct ValueCase {
    HardwareSet set;
    Profession profession;
    int n;
    int value;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the same namespace
// as ValueCase. A failing row is then named like Basic/<profession index>/20 instead of being
// dumped as raw bytes.
void PrintTo(const ValueCase &c, std::ostream *os)
{
    *os << (c.set == HardwareSet::Basic ? "Basic" : "Additional") << '/' << professionIndex(c.profession) << '/' << c.n;
}

class PointValueTest : public ::testing::TestWithParam<ValueCase> { };

TEST_P(PointValueTest, ValueOfItem)
{
    const ValueCase &c = GetParam();
    EXPECT_EQ(pointTable(c.set, c.profession).value(c.n), c.value);
}

constexpr auto B = HardwareSet::Basic;
constexpr auto A = HardwareSet::Additional;

// Spread over all ten tables, every category, first and last rows.
INSTANTIATE_TEST_SUITE_P(
    AcrossTables, PointValueTest,
    ::testing::Values(ValueCase{B, Profession::Writer, 1, 8}, ValueCase{B, Profession::Writer, 2, 10},
                      ValueCase{B, Profession::Writer, 20, 1}, ValueCase{B, Profession::OfficeWorker, 6, 10},
                      ValueCase{B, Profession::OfficeWorker, 42, 10}, ValueCase{B, Profession::Animator, 27, 10},
                      ValueCase{B, Profession::Animator, 49, 10}, ValueCase{B, Profession::Dj, 25, 10},
                      ValueCase{B, Profession::Dj, 30, 1}, ValueCase{B, Profession::Programmer, 10, 10},
                      ValueCase{B, Profession::Programmer, 20, 10}, ValueCase{B, Profession::Programmer, 50, 10},
                      ValueCase{A, Profession::Writer, 1, 6}, ValueCase{A, Profession::Writer, 4, 6},
                      ValueCase{A, Profession::Writer, 3, 10}, ValueCase{A, Profession::Writer, 15, 10},
                      ValueCase{A, Profession::OfficeWorker, 15, 8}, ValueCase{A, Profession::OfficeWorker, 17, 8},
                      ValueCase{A, Profession::OfficeWorker, 16, 10}, ValueCase{A, Profession::Animator, 11, 10},
                      ValueCase{A, Profession::Animator, 48, 10}, ValueCase{A, Profession::Dj, 20, 10},
                      ValueCase{A, Profession::Dj, 46, 10}, ValueCase{A, Profession::Programmer, 28, 10},
                      ValueCase{A, Profession::Programmer, 30, 7}, ValueCase{A, Profession::Programmer, 50, 9}));

TEST(PointTable, EveryCategoryHasOneTopAndOneBottomItem)
{
    for (HardwareSet set : kAllSets) {
        for (Profession p : kAllProfessions) {
            // The table is held in a local because the pointer taken below refers to its storage
            // and must not outlive it.
            const PointTable table = pointTable(set, p);
            for (int k = 0; k < kCategoriesPerSet; ++k) {
                // Category k counts from 0 and owns ten neighbouring values from index 10 * k, so
                // k = 2 covers indexes 20 to 29.
                const int *const first = table.values.data() + std::ptrdiff_t{10} * k;
                // Just the 10 and the 1 must be unique in a category. The values between may
                // repeat: items 1 and 4 of the writer's additional table are both worth 6.
                EXPECT_EQ(std::count(first, first + 10, 10), 1);
                EXPECT_EQ(std::count(first, first + 10, 1), 1);
                EXPECT_TRUE(std::all_of(first, first + 10, [](int v) { return v >= 1 && v <= 10; }));
            }
        }
    }
}

// The messages are string literals, whose storage lasts for the whole program, so a bare pointer
// stays valid until the test runs.
struct MessageCase {
    HardwareSet set;
    Profession profession;
    const char *message;
};

void PrintTo(const MessageCase &c, std::ostream *os)
{
    *os << (c.set == HardwareSet::Basic ? "Basic" : "Additional") << '/' << professionIndex(c.profession);
}

class StatusMessageTest : public ::testing::TestWithParam<MessageCase> { };

TEST_P(StatusMessageTest, MessageIsExact)
{
    EXPECT_EQ(pointTable(GetParam().set, GetParam().profession).message, GetParam().message);
}

// The rows are written out rather than built from kAllProfessions, so a new profession needs two
// more rows here, one per set.
INSTANTIATE_TEST_SUITE_P(
    AllTen, StatusMessageTest,
    ::testing::Values(
        MessageCase{B, Profession::Writer, "Сейчас Вы выбираете основное железо для писателя!"},
        MessageCase{B, Profession::OfficeWorker, "Сейчас Вы выбираете основное железо для офисного работника!"},
        // The misspelling is the game's own text.
        MessageCase{B, Profession::Animator, "Сейчас Вы выбираете основное железо для мудьтипликатора!"},
        MessageCase{B, Profession::Dj, "Сейчас Вы выбираете основное железо для диджея!"},
        MessageCase{B, Profession::Programmer, "Сейчас Вы выбираете основное железо для программиста!"},
        MessageCase{A, Profession::Writer, "Сейчас Вы выбираете дополнительное железо для писателя!"},
        MessageCase{A, Profession::OfficeWorker, "Сейчас Вы выбираете дополнительное железо для офисного работника!"},
        MessageCase{A, Profession::Animator, "Сейчас Вы выбираете дополнительное железо для мультипликатора!"},
        MessageCase{A, Profession::Dj, "Сейчас Вы выбираете дополнительное железо для диджея!"},
        MessageCase{A, Profession::Programmer, "Сейчас Вы выбираете дополнительное железо для программиста!"}));

TEST(PointTable, ValueOutOfRangeThrows)
{
    const PointTable table = pointTable(B, Profession::Dj);
    // Items are numbered from 1 to 50, so 0 and 51 are the nearest numbers outside on either side.
    EXPECT_THROW(table.value(0), std::out_of_range);
    EXPECT_THROW(table.value(51), std::out_of_range);
}

} // namespace
