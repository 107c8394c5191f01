#pragma once

#include <QHashFunctions>
#include <QString>

#include <cstddef>
#include <unordered_map>

// The table is fixed at build time, so an unseeded hash is safe here and several
// times cheaper than QHash's per-process seeded one.
struct DtcCodeHash {
    std::size_t operator()(const QString &code) const noexcept { return qHash(code, 0); }
};

// Code text ("P0300") to its one-line description.
using DtcInfoMap = std::unordered_map<QString, QString, DtcCodeHash>;

// Shown for a code that the catalogue does not hold; the code's document then explains it.
inline constexpr char16_t DTC_FALLBACK_DESCRIPTION[] = u"Please refer DTC Document";

// The built-in catalogue, built once at start-up and never changed afterwards.
extern const DtcInfoMap &DTC_INFO_MAP;

// Builds the catalogue from the compiled-in rows (DTC_INFO_MAP holds the result).
DtcInfoMap build_dtc_info_map();

// Description of a code exactly as the agent reported it: no case folding, no trimming.
QString dtc_description(const QString &code);
