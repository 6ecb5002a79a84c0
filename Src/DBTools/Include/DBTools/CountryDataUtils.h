#pragma once
// Conversions between ISO 3166 alpha-3 codes and the open map's country ids (1-based positions in
// its country table, 0 for none), through the process-wide map database reader.
#include <Platform/Types.h>

namespace CountryDataUtils {

// The packed code of "ZZZ", given for a country id the map does not know.
constexpr uint32 kUnknownIso3 = 0x5A5A5A;

// The map's id of the packed code; 0 when the map lacks it or no reader exists.
uint32 ConvertIso3IntegerToCountryId(uint32 packedIso3);
// The packed code of the country id; kUnknownIso3 for id 0, ids past the table or no reader.
uint32 ConvertCountryIdToIso3Integer(uint32 countryId);
// The map's id of the code text; a text not of exactly 3 bytes is asserted and gives 0.
uint32 ConvertIso3CstringToCountryId(const char* iso3Text);

} // namespace CountryDataUtils
