// The game's content against its golden tables, catalog.tsv and points.tsv
// beside this file: every caption, hint, point value and status line of both
// sets. The tables were written from the designed catalog, not from the
// program, so one changed character or two swapped values fail here.

#include "core/Catalog.h"
#include "core/PointTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using namespace vornal;

namespace {

// Reads two tab-separated tables and compares their records with what the program returns.
// readTable() cuts lines with splitFields(), which keeps empty fields so that later ones do not
// move; the tests then map names to enum values, undo the escapes and pass the texts to
// sameText(), which names the first differing code point. Splitting comes before unescape(), so an
// escaped tab stays inside its field. A malformed record or an unknown name ends the test, by
// assertion or exception, and both tests count what they read.
std::vector<std::string> splitFields(const std::string &line, char separator)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(separator, start);
        // In the last field end is npos, and substr() cuts the oversized length down to the rest
        // of the line.
        fields.push_back(line.substr(start, end - start));
        if (end == std::string::npos)
            return fields;
        start = end + 1;
    }
}

// The table's escapes (\s \t \n \\) back to the text they stand for.
std::string unescape(std::string_view field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            text += field[i];
            continue;
        }
        // Steps on to the character after the backslash, which must exist before the switch reads
        // it.
        if (++i == field.size())
            throw std::runtime_error("backslash at the end of a field");
        switch (field[i]) {
        case 's':
            text += ' ';
            break;
        case 't':
            text += '\t';
            break;
        case 'n':
            text += '\n';
            break;
        case '\\':
            text += '\\';
            break;
        default:
            throw std::runtime_error(std::string("unknown escape \\") + field[i]);
        }
    }
    return text;
}

// The records of a table file, comments and blank lines left out, each with
// its line number.
std::vector<std::pair<int, std::vector<std::string>>> readTable(const char *name)
{
    const std::string path = std::string(VORNAL_CORE_TEST_DATA) + '/' + name;
    std::ifstream in(path);
    // Throws, because an unreadable file would otherwise look like an empty table.
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::vector<std::pair<int, std::vector<std::string>>> records;
    std::string line;
    // Skipped lines are counted too, so the number matches the line in the file.
    for (int number = 1; std::getline(in, line); ++number)
        if (!line.empty() && line[0] != '#')
            records.emplace_back(number, splitFields(line, '\t'));
    return records;
}

std::u32string codePoints(std::string_view utf8)
{
    std::u32string result;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte tells the length of the sequence: 0xD1 is below 0xE0 and starts two bytes.
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask strips the length bits from the lead byte. For "ё", bytes D1 91, 0xD1 & 0x1F is
        // 0x11; shifted by 6 and joined with 0x11 from the second byte it gives 0x451.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        // The size check keeps a sequence cut off at the end of the text from being read past it.
        for (int k = 1; k < length && i + static_cast<std::size_t>(k) < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
        result += c;
        i += static_cast<std::size_t>(length);
    }
    return result;
}

std::string hex(char32_t c)
{
    char buffer[16];
    // Pads to four digits, so 0x451 prints as U+0451.
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

// Equal code point by code point; otherwise says where they part.
::testing::AssertionResult sameText(std::string_view actual, std::string_view expected)
{
    const std::u32string a = codePoints(actual);
    const std::u32string e = codePoints(expected);
    if (a == e)
        return ::testing::AssertionSuccess();
    std::size_t i = 0;
    // If one text is the beginning of the other, this stops at the shorter one's end, and the
    // message says "end" for that side.
    while (i < a.size() && i < e.size() && a[i] == e[i])
        ++i;
    auto failure = ::testing::AssertionFailure();
    failure << "\n  program: \"" << actual << "\"\n  table:   \"" << expected << "\"\n  first difference at code point "
            << i << ": program " << (i < a.size() ? hex(a[i]) : std::string("end")) << ", table "
            << (i < e.size() ? hex(e[i]) : std::string("end"));
    return failure;
}

HardwareSet setNamed(const std::string &name)
{
    if (name == "basic")
        return HardwareSet::Basic;
    if (name == "additional")
        return HardwareSet::Additional;
    throw std::runtime_error("unknown set " + name);
}

Profession professionNamed(const std::string &name)
{
    const std::map<std::string, Profession> professions = {{"Writer", Profession::Writer},
                                                           {"OfficeWorker", Profession::OfficeWorker},
                                                           {"Animator", Profession::Animator},
                                                           {"Dj", Profession::Dj},
                                                           {"Programmer", Profession::Programmer}};
    // at() throws for a name that is not in the map, where operator[] would quietly add an entry.
    return professions.at(name);
}

TEST(GoldenTables, EveryCatalogTextMatches)
{
    std::map<std::pair<std::string, std::string>, int> count;
    for (const auto &[line, fields] : readTable("catalog.tsv")) {
        SCOPED_TRACE("catalog.tsv line " + std::to_string(line));
        // An item has five fields: set, kind, number, caption and hint. A category has no hint and
        // so has four.
        const bool item = fields.size() == 5 && fields[1] == "item";
        // Leaves the test before the fields that depend on the record's form are used.
        ASSERT_TRUE(item || (fields.size() == 4 && fields[1] == "category")) << "malformed record";
        const HardwareSet set = setNamed(fields[0]);
        const int number = std::stoi(fields[2]);
        ++count[{fields[0], fields[1]}];
        if (item) {
            const catalog::ItemInfo info = catalog::item(set, number);
            EXPECT_TRUE(sameText(info.caption, unescape(fields[3]))) << "caption of item " << number;
            EXPECT_TRUE(sameText(info.hint, unescape(fields[4]))) << "hint of item " << number;
        } else {
            EXPECT_TRUE(sameText(catalog::category(set, number).caption, unescape(fields[3])))
                << "caption of category " << number;
        }
    }
    // So that a lost line cannot pass unnoticed.
    for (const char *set : {"basic", "additional"}) {
        // A key that was not read is created with 0 here and fails. The extra parentheses keep the
        // macro from splitting its arguments at the comma in the braces.
        EXPECT_EQ((count[{set, "category"}]), kCategoriesPerSet) << set;
        EXPECT_EQ((count[{set, "item"}]), kItemsPerSet) << set;
    }
}

TEST(GoldenTables, EveryPointValueAndStatusLineMatches)
{
    int tables = 0;
    for (const auto &[line, fields] : readTable("points.tsv")) {
        SCOPED_TRACE("points.tsv line " + std::to_string(line));
        // The set, the profession, one field of values for each of the five categories, and the
        // status line: eight in all.
        ASSERT_EQ(fields.size(), 2U + kCategoriesPerSet + 1U) << "malformed record";
        const PointTable table = pointTable(setNamed(fields[0]), professionNamed(fields[1]));
        ++tables;
        for (int k = 1; k <= kCategoriesPerSet; ++k) {
            // The values of category 1 are in fields[2], after the set and the profession.
            std::istringstream values(fields[1 + static_cast<std::size_t>(k)]);
            int n = 10 * k - 9;
            // n moves on only after a value was read and compared, so it also counts the values.
            for (int value = 0; values >> value; ++n)
                EXPECT_EQ(table.value(n), value) << fields[0] << ' ' << fields[1] << ", item " << n;
            // Ten values take category 1 from 1 to 11; with nine, n would stop at 10.
            EXPECT_EQ(n, 10 * k + 1) << "category " << k << " should list ten values";
        }
        EXPECT_TRUE(sameText(table.message, unescape(fields.back())));
    }
    // One record is expected for each pairing of a set with a profession.
    EXPECT_EQ(tables, kSetCount * kProfessionCount);
}

} // namespace
