#include "panel/pages/dtc_catalogue.h"

#include <iterator>

namespace {

struct DtcCatalogueRow {
    const char *code;
    const char *description;
};

constexpr DtcCatalogueRow DTC_CATALOGUE_ROWS[] = {
#include "panel/pages/dtc_catalogue_data.inc"
};

} // namespace

DtcInfoMap build_dtc_info_map()
{
    DtcInfoMap map;
    map.reserve(std::size(DTC_CATALOGUE_ROWS));
    for (const DtcCatalogueRow &row : DTC_CATALOGUE_ROWS)
        map.insert_or_assign(QString::fromUtf8(row.code), QString::fromUtf8(row.description));
    return map;
}

// Built on first use, so a look-up made while other globals are still being
// initialised finds the table too; DTC_INFO_MAP forces that first use at start-up.
static const DtcInfoMap &dtc_info_map()
{
    static const DtcInfoMap map = build_dtc_info_map();
    return map;
}

const DtcInfoMap &DTC_INFO_MAP = dtc_info_map();

QString dtc_description(const QString &code)
{
    const DtcInfoMap &map = dtc_info_map();
    const auto found = map.find(code);
    if (found == map.end())
        return QString::fromUtf16(DTC_FALLBACK_DESCRIPTION);
    return found->second;
}
