/*
 * Encodes the country sections, from the country list to the per-tile patterns, the provider
 * exceptions and the positions for a region. The four encoders are independent: each fills its own
 * CMapBytes in reading order and returns the bytes. None of them reports errors, so their input
 * has to be valid beforehand.
 */
#include <MapWriter/CountryWriter.h>

#include <MapWriter/MapBytes.h>

namespace mapwriter {

namespace {

// Three letters, padded with 0 or cut.
void Letters(CMapBytes& out, const std::string& iso)
{
    for (size_t i = 0; i < 3; ++i)
        out.U8(i < iso.size() ? uint8_t(iso[i]) : 0);
}

} // namespace

std::vector<uint8_t> EncodeCountries(const std::vector<TCountryDesc>& countries)
{
    CMapBytes out;
    out.U16(uint32_t(countries.size()));
    for (const TCountryDesc& country : countries) {
        Letters(out, country.iso);
        out.U8(country.capabilities);
        // Without capabilities the record ends here, and its zone and sub-records are not written
        // even if given.
        if (country.capabilities == 0)
            continue;
        out.VarUInt(country.subRecords.size()).U16(country.zoneId);
        for (const TCountrySubRecord& sub : country.subRecords) {
            out.Raw(std::vector<uint8_t>(sub.head.begin(), sub.head.end()));
            out.VarUInt(sub.a).U8(sub.b).VarUInt(sub.c).VarUInt(sub.d);
        }
    }
    return out.Bytes();
}

std::vector<uint8_t> EncodeTileCountries(const std::vector<std::vector<uint32_t>>& patterns,
                                         const std::vector<std::vector<TIsoUnitDesc>>& levels)
{
    CMapBytes out;
    // The total counts ids over all patterns, repeats included.
    uint64_t total = 0;
    for (const std::vector<uint32_t>& ids : patterns)
        total += ids.size();
    out.VarUInt(patterns.size()).VarUInt(total);
    // Bit 0 tells whether another id of the same pattern follows, so the ids 5 and 9 are written
    // as 11 and 18.
    for (const std::vector<uint32_t>& ids : patterns)
        for (size_t i = 0; i < ids.size(); ++i)
            out.VarUInt(uint64_t(ids[i]) << 1 | (i + 1 < ids.size() ? 1 : 0));
    for (const std::vector<TIsoUnitDesc>& units : levels) {
        out.VarUInt(units.size());
        // Keys are written as differences, starting from 0 again at each level: 10 and 13 become
        // 10 and 3. Units should come in ascending key order, since a smaller key would wrap to a
        // huge difference.
        uint32_t key = 0;
        for (const TIsoUnitDesc& unit : units) {
            out.VarUInt(uint32_t(unit.key - key)).VarUInt(unit.pattern);
            key = unit.key;
        }
    }
    return out.Bytes();
}

std::vector<uint8_t> EncodeProviderExceptions(const std::vector<std::pair<std::string, uint8_t>>& entries)
{
    CMapBytes out;
    out.VarUInt(entries.size());
    for (const auto& entry : entries) {
        Letters(out, entry.first);
        out.U8(entry.second);
    }
    return out.Bytes();
}

std::vector<uint8_t> EncodeRegionCountries(const std::vector<uint16_t>& positions)
{
    CMapBytes out;
    // No count precedes the positions, so their number has to follow from the length of the data.
    for (uint16_t position : positions)
        out.U16(position);
    return out.Bytes();
}

} // namespace mapwriter
