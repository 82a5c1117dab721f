// The point tables: each item's value and the status line per profession and set.
#include "core/PointTable.h"

#include "core/Catalog.h"
#include "core/CatalogData.h"

namespace vornal {

int PointTable::value(int n) const
{
    catalog::checkItemNumber(n);
    return values[static_cast<std::size_t>(n - 1)];
}

PointTable pointTable(HardwareSet set, Profession profession)
{
    const bool basic = set == HardwareSet::Basic;
    const auto &points = basic ? data::basicPoints : data::additionalPoints;
    const auto column = static_cast<std::size_t>(professionIndex(profession));
    PointTable table{set, profession, {}, (basic ? data::basicMessages : data::additionalMessages)[column]};
    for (std::size_t i = 0; i < table.values.size(); ++i)
        table.values[i] = points[i][column];
    return table;
}

} // namespace vornal
