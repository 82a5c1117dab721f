// The catalog of both sets: the texts a copying slip would hide in, character for character, the numbering, and numbers
// out of range.
#include "core/Catalog.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

using namespace vornal;

namespace {

// Checks the catalog from two sides: a parameterised suite compares chosen items text by text, and
// plain tests walk the sets for spacing, distinct hints, lengths, categories, numbering and
// errors. An ItemCase holds the set and item number to look up and the caption and hint expected
// there; its name becomes part of the test's name. The helpers codePoints() and
// itemsWithTrailingSpace() reduce catalog texts to a number or a set that one expectation can
// compare. The tests share no state of their own, so their order does not matter.
struct ItemCase {
    const char *name;
    HardwareSet set;
    int n;
    const char *caption;
    const char *hint;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ItemCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const ItemCase &c, std::ostream *os)
{
    *os << c.name;
}

// Holds no state; it ties the suite to its parameter type, so that GetParam() returns an ItemCase.
class CatalogItemTest : public ::testing::TestWithParam<ItemCase> { };

TEST_P(CatalogItemTest, TextsAreExact)
{
    const ItemCase &c = GetParam();
    const catalog::ItemInfo info = catalog::item(c.set, c.n);
    // The catalog's side is a string class, so characters are compared and not pointers, and a
    // trailing space makes a difference.
    EXPECT_EQ(info.caption, c.caption);
    EXPECT_EQ(info.hint, c.hint);
    // The number restarts in each set: item 1 is expected to be sCheckBox1 in Basic and in
    // Additional alike.
    EXPECT_EQ(info.checkBoxName, "sCheckBox" + std::to_string(c.n));
}

// Items where a copying slip would most likely go unnoticed.
INSTANTIATE_TEST_SUITE_P(
    Tricky, CatalogItemTest,
    ::testing::Values(
        ItemCase{"SempronWithoutTrailingSpace", HardwareSet::Basic, 1, "AMD Sempron LE-1250",
                 "AMD Sempron LE-1250 2.2 GHz 512Kb Socket-AM2 OEM"},
        ItemCase{"SempronWithTrailingSpace", HardwareSet::Basic, 2, "AMD Sempron LE-1250 ",
                 "AMD Sempron LE-1250 2.2 GHz 512Kb Socket-AM2 BOX w/cooler"},
        ItemCase{"EnDashInHint", HardwareSet::Basic, 17, "DIMM DDR3 1024MBx2",
                 "DIMM DDR3 1024MBx2 PC10666 1333MHz Corsair 9-9-9-24 [TWIN3X2048\u20131333C9] Retail"},
        ItemCase{"HintStartsWithHyphen", HardwareSet::Basic, 20, "DIMM DDR3 2048MBx3",
                 "-DIMM DDR3 2048MBx3 PC12800 1600MHz Corsair XMS3 9-9-9-24 [TR3X6G1600C9] Retail"},
        ItemCase{"CyrillicEmInVideoCard", HardwareSet::Basic, 34, "PCI-E Asus GeForce",
                 "PCI-E Asus GeForce 9500GT 512MB 128bit DDR3 [EN9500GT/DI/512\u041c] DVI D-Sub HDMI"},
        ItemCase{"LongestBasicHint", HardwareSet::Basic, 26, "ASUS Socket-AM2+",
                 "ASUS Socket-AM2+ M4A78-HTPC/RC AMD780G/SB700 4xDDR2-1066 PCI-E HDMI/DVI 8ch 5xSATA "
                 "RAID 1xU133 1xeSATA GLAN Wi-Fi RC mATX"},
        ItemCase{"InchSignInHint", HardwareSet::Additional, 1, "Acer LCD 18,5",
                 "Acer LCD 18,5\" X193HQ/HQb/HQAb/HQbb [1366x768, 10000:1, 5\u043c\u0441, "
                 "160\u0433\u043e\u0440/160\u0432\u0435\u0440, TCO03]"},
        ItemCase{"VertInsteadOfVer", HardwareSet::Additional, 2, "Asus LCD 18,5",
                 "Asus LCD 18,5\" VH192D [1366x768, 1000:1, 5мс, 170гор/160верт, TCO03]"},
        ItemCase{"LatinXInWatts", HardwareSet::Additional, 5, "Nec LCD 20.1",
                 "Nec LCD 20.1\" 205WXM [1680x1050, 1000:1, 5мс, 170гор/170вер, DVI, 2x1 Вт, TCO03]"},
        ItemCase{"CyrillicHaInWatts", HardwareSet::Additional, 6, "Acer LCD 21,5",
                 "Acer LCD 21,5\" H223HQAbmid [1920x1200, DC 20000:1, 2мс, 160гор/160вер, DVI, HDMI, "
                 "2 \u0445 1Вт, TCO03]"},
        ItemCase{"CyrillicEmInMegabytes", HardwareSet::Additional, 15, "HP LaserJet ",
                 "HP LaserJet P1505 (CB412A 1200x1200 A4 24ppm 8\u041cb USB2.0)"},
        ItemCase{"NoSpaceAfterComma", HardwareSet::Additional, 24, "A4-Tech ",
                 "A4-Tech Internet phone Keyboard (KIP-900-1), Skype 7 доп.клавиш, встроен.колонки, "
                 "2 порта USB,аудио разъемы"},
        ItemCase{"CyrillicEsInCaption", HardwareSet::Additional, 28, "BTC-6300\u0421L-BL ",
                 "BTC-6300\u0421L-BL Black, свет. мультимедиа, слим, н/бук, USB+PS/2"},
        ItemCase{"LongestHintWithAmpersands", HardwareSet::Additional, 29, "A4-Tech ",
                 "A4-Tech X-Structure Audio Multimedia Keyboard (KX-6MU) PS/2 + USB порт & Audio & "
                 "MicBTC-6300CL-R свет. мультимедия слим USB/ PS/2"},
        ItemCase{"HintEqualsCaption", HardwareSet::Additional, 31, "ACorp 10/100 MBps PCI", "ACorp 10/100 MBps PCI"},
        ItemCase{"ShortestCaption", HardwareSet::Additional, 33, "ACorp", "ACorp 10/100/1000 MBps PCI [L-1000S]"},
        ItemCase{"HintStartsWithDeviceKind", HardwareSet::Additional, 45, "ZyXEL P-630S ",
                 "ADSL модем ZyXEL P-630S EE (Annex A, 1xUSB, 1xRJ11)"},
        ItemCase{"PrestigeWithoutSpace", HardwareSet::Additional, 46, "ZyXEL Prestige",
                 "ADSL2+ модем ZyXEL Prestige P-660RU2 EE (Annex A+B, 1x10/100Base-TX, 1xUSB, 1xRJ11)"},
        ItemCase{"PrestigeWithSpace", HardwareSet::Additional, 49, "ZyXEL Prestige ",
                 "ADSL2+ маршрутизатор ZyXEL Prestige P660HWP EE (Annex M, Powerline, 4x10/100Base-TX, "
                 "1xRJ11, 802.11g (до 54Mbit/s))"},
        ItemCase{"LastAdditionalItem", HardwareSet::Additional, 50, "Acorp Sprinter",
                 "ADSL2+ маршрутизатор Acorp Sprinter@ADSL W422G (Annex A, 4x10/100Base-TX, 1xRJ11, "
                 "802.11g (до 54Mbit/s), сплиттер в комплекте)"}),
    [](const ::testing::TestParamInfo<ItemCase> &info) { return std::string(info.param.name); });

// Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx), which gives characters
// instead of bytes: "мс" takes four bytes and counts as 2.
std::size_t codePoints(std::string_view s)
{
    std::size_t count = 0;
    for (unsigned char c : s)
        count += (c & 0xC0) != 0x80;
    return count;
}

// Returns the item numbers as a set, so that one comparison catches both a space that is missing
// and one too many, and a failure prints the numbers.
std::set<int> itemsWithTrailingSpace(HardwareSet set)
{
    std::set<int> result;
    for (int n = 1; n <= kItemsPerSet; ++n)
        if (catalog::item(set, n).caption.ends_with(' '))
            result.insert(n);
    return result;
}

TEST(Catalog, TrailingSpacesOnExactlyTheListedCaptions)
{
    EXPECT_EQ(itemsWithTrailingSpace(HardwareSet::Basic), (std::set<int>{2, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(itemsWithTrailingSpace(HardwareSet::Additional),
              (std::set<int>{11, 12, 15, 16, 17, 20, 21, 23, 24, 25, 26, 27, 28,
                             29, 30, 32, 34, 37, 38, 39, 40, 44, 45, 47, 48, 49}));
    // Together with the two lists above, these checks fix the outer spaces of the captions: a
    // listed caption ends in exactly one space, the others in none, and none starts with one.
    for (HardwareSet set : kAllSets) {
        for (int n = 1; n <= kItemsPerSet; ++n) {
            const auto item = catalog::item(set, n);
            EXPECT_FALSE(item.caption.starts_with(' ')) << n;
            EXPECT_FALSE(item.caption.ends_with("  ")) << n;
            // Hints are stricter than captions: no space is accepted at either end.
            EXPECT_FALSE(item.hint.starts_with(' ') || item.hint.ends_with(' ')) << n;
        }
    }
}

TEST(Catalog, HintsAreDistinctWithinASetAndCaptionsMayRepeat)
{
    for (HardwareSet set : kAllSets) {
        // Made anew for each hardware set, so a hint may occur once in both sets. The views are
        // kept after the ItemInfo is gone, so the text they point to must outlive it.
        std::set<std::string_view> hints;
        for (int n = 1; n <= kItemsPerSet; ++n)
            hints.insert(catalog::item(set, n).hint);
        // A set drops duplicates, so two equal hints among the 50 items would leave 49.
        EXPECT_EQ(hints.size(), 50U);
    }
    // These items differ in their hints alone, so a caption cannot serve as a key to an item; the
    // set and number can.
    for (int n : {32, 34, 35, 36, 37})
        EXPECT_EQ(catalog::item(HardwareSet::Basic, n).caption, "PCI-E Asus GeForce");
    for (int n : {24, 26, 29, 30})
        EXPECT_EQ(catalog::item(HardwareSet::Additional, n).caption, "A4-Tech ");
}

TEST(Catalog, LengthExtremes)
{
    std::size_t longestBasic = 0;
    std::size_t longestAdditional = 0;
    // Starts above any expected length so that the first caption replaces it, just as the two
    // maxima start at 0.
    std::size_t shortestCaption = 1000;
    for (int n = 1; n <= kItemsPerSet; ++n) {
        longestBasic = std::max(longestBasic, codePoints(catalog::item(HardwareSet::Basic, n).hint));
        longestAdditional = std::max(longestAdditional, codePoints(catalog::item(HardwareSet::Additional, n).hint));
        // The shortest caption is sought over both sets, unlike the longest hints, which are kept
        // per set.
        for (HardwareSet set : kAllSets)
            shortestCaption = std::min(shortestCaption, codePoints(catalog::item(set, n).caption));
    }
    EXPECT_EQ(longestBasic, 121U);
    EXPECT_EQ(longestAdditional, 129U);
    // Ties the maximum to its item: 129 must be reached by item 29 itself, not merely somewhere in
    // the set.
    EXPECT_EQ(codePoints(catalog::item(HardwareSet::Additional, 29).hint), 129U);
    // Five characters is the length of "ACorp", the caption of additional item 33.
    EXPECT_EQ(shortestCaption, 5U);
}

TEST(Catalog, Categories)
{
    // The padding spaces belong to the captions, and they are uneven: "Видеокарты" has one in
    // front and none behind.
    const char *basic[] = {" Процессоры ", " Оперативная память ", " Материнские платы ", " Видеокарты",
                           " Жёсткий диск "};
    const char *additional[] = {" Мониторы ", " Принтеры ", " Клавиатура ", " Сетевая карта ", " xDSL модемы "};
    // Categories count from 1 and the arrays from 0, hence k - 1 below.
    for (int k = 1; k <= kCategoriesPerSet; ++k) {
        const auto b = catalog::category(HardwareSet::Basic, k);
        EXPECT_EQ(b.caption, basic[k - 1]);
        EXPECT_EQ(b.groupBoxName, "sGroupBox" + std::to_string(k));
        // Ten items per category, in unbroken order: category 3 runs from 10 * 3 - 9 = 21 to 30.
        EXPECT_EQ(b.firstItem, 10 * k - 9);
        EXPECT_EQ(b.lastItem, 10 * k);
        EXPECT_EQ(catalog::category(HardwareSet::Additional, k).caption, additional[k - 1]);
    }
    // ё, not е.
    EXPECT_NE(catalog::category(HardwareSet::Basic, 5).caption.find("\u0451"), std::string_view::npos);
}

TEST(Catalog, NumberingOfCategoriesAndRows)
{
    // Item number, category and row, picked around the borders: 10 is the last row of category 1
    // and 11 the first of category 2. In between, 25 is row 5 of category 3, which starts at 21.
    struct {
        int n, k, r;
    } cases[] = {{1, 1, 1}, {10, 1, 10}, {11, 2, 1}, {25, 3, 5}, {40, 4, 10}, {41, 5, 1}, {50, 5, 10}};
    for (const auto &c : cases) {
        const auto item = catalog::item(HardwareSet::Additional, c.n);
        EXPECT_EQ(item.category, c.k) << c.n;
        EXPECT_EQ(item.row, c.r) << c.n;
    }
}

TEST(Catalog, SetsAndWindows)
{
    EXPECT_EQ(catalog::setInfo(HardwareSet::Basic).windowName, "Form2");
    // The window caption and the menu caption below are separate texts with different first words,
    // so one cannot stand in for the other.
    EXPECT_EQ(catalog::setInfo(HardwareSet::Basic).windowCaption, "Основное железо");
    EXPECT_EQ(catalog::setInfo(HardwareSet::Basic).menuCaption, "Обычное железо");
    EXPECT_EQ(catalog::setInfo(HardwareSet::Additional).windowName, "Form3");
    EXPECT_EQ(catalog::setInfo(HardwareSet::Additional).windowCaption, "Дополнительное железо");
}

TEST(Catalog, NumbersOutOfRangeThrow)
{
    // 0 and 51 are the nearest numbers outside 1..50; -1 covers negative numbers.
    for (int n : {0, 51, -1})
        EXPECT_THROW(catalog::item(HardwareSet::Basic, n), std::out_of_range) << n;
    for (int k : {0, 6})
        EXPECT_THROW(catalog::category(HardwareSet::Additional, k), std::out_of_range) << k;
}

// What the exception says, or that there was none.
template<typename Call> std::string outOfRangeMessage(Call call)
{
    try {
        // Another type of exception is not caught here; it leaves the helper and fails the test
        // that called it.
        call();
    } catch (const std::out_of_range &e) {
        // Copied into the returned string while the exception still exists.
        return e.what();
    }
    // Matches none of the expected messages, so a call that does not throw shows up as a plain
    // text mismatch.
    return "no exception";
}

TEST(Catalog, OutOfRangeMessagesNameNumberAndRange)
{
    // The direct check, item() and rowOfItem() have to word the error alike, with the offending
    // number as it was passed, sign included.
    EXPECT_EQ(outOfRangeMessage([] { catalog::checkItemNumber(0); }), "item number 0 is outside 1..50");
    EXPECT_EQ(outOfRangeMessage([] { (void)catalog::item(HardwareSet::Additional, 51); }),
              "item number 51 is outside 1..50");
    EXPECT_EQ(outOfRangeMessage([] { (void)catalog::rowOfItem(-3); }), "item number -3 is outside 1..50");
    EXPECT_EQ(outOfRangeMessage([] { catalog::checkCategoryNumber(0); }), "category number 0 is outside 1..5");
    EXPECT_EQ(outOfRangeMessage([] { (void)catalog::category(HardwareSet::Basic, 6); }),
              "category number 6 is outside 1..5");
}

} // namespace
