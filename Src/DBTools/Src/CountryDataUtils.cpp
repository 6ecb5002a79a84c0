#include <DBTools/CountryDataUtils.h>
#include <DBTools/FixedSizeIso.h>

#include <DBReader/MapDBReader.h>

namespace CountryDataUtils {

uint32 ConvertIso3IntegerToCountryId(uint32 packedIso3)
{
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    return reader ? reader->GetCountryIdByISO(packedIso3) : 0;
}

uint32 ConvertCountryIdToIso3Integer(uint32 countryId)
{
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    if (!reader)
        return kUnknownIso3;
    // The reader answers 0xFFFFFFFF for an id it does not know; the code type makes that "ZZZ".
    return TIso3(reader->GetCountryISOById(countryId)).GetPacked();
}

uint32 ConvertIso3CstringToCountryId(const char* iso3Text)
{
    const TIso3 code(iso3Text);
    return ConvertIso3IntegerToCountryId(code.GetPacked());
}

} // namespace CountryDataUtils
