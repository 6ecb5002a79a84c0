// The countries resource over any bytes: the load, every lookup by index and by code, two
// language changes and the bytes of every flag and shield image. Whatever the bytes, a loaded
// resource answers each of its records by its own code (when the codes are in order) and every
// image blob stays within the file.
#include <DBTools/CountryData.h>
#include <Platform/IO/BinFile.h>
#include <Platform/Utils/BlobData.h>

#include "support/FuzzPlatform.h"

#include <cstdint>
#include <string>

using qorfuzz::Check;

namespace {

// The blob of the icon's image, read again through a source over the same file: whole and
// inside it, or none.
void ReadImage(const pz::Icon& icon, const pz::shared_ptr<pz::BinFile>& file, size_t fileSize)
{
    if (!icon.GetUuid())
        return;
    Check(icon.GetUuid() >> 56 == 60);
    const pz::shared_ptr<pz::BlobData> blob = TCountryResIconBlobDataSource(uint32(icon.GetUuid()), file).GetData();
    if (blob)
        Check(blob->GetSize() < fileSize && blob->GetType() == pz::BlobData::eBlobCVG);
    icon.GetSize();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = qorfuzz::ScratchPath("Countries.proto");
    if (!qorfuzz::WriteFile(path, data, size))
        return 0;
    const pz::shared_ptr<CCountryDataResource> resource = CCountryDataResource::CreateInstance(
        pz::StringW(path.c_str()), pz::TLanguageCode("eng", pz::TLanguageCode::eNormalizeResource), false);
    if (!resource)
        return 0;
    for (const char* language : {"deu-AUT", "fra"}) {
        resource->SelectLanguage(pz::TLanguageCode(language, pz::TLanguageCode::eNormalizeResource));
        for (size_t k = 0; k < resource->GetCountriesCount(); ++k) {
            const CCountryData country = resource->GetCountryDataByIndex(k);
            Check(country.IsValid());
            const TIso3 code = country.GetIso3Code();
            const CCountryData found = resource->GetCountryDataByIso3Code(code);
            if (found.IsValid())
                Check(found.GetIso3Code() == code);
            country.GetName();
            country.GetCountryNameTranslationTokens().CheckPartialMatch(pz::StringW(u"a"));
            CCountryDataResource::GetShieldForCountry(code, int(k % 10));
            CCountryDataResource::LoadCountryName(code);
        }
    }
    resource->GetDefaultFlag();
    resource->GetDefaultShield();
    pz::shared_ptr<pz::BinFile> file = pz::make_shared<pz::BinFile>();
    if (!file || !file->Open(pz::StringW(path.c_str()).GetString(), pz::BinFile::eRead))
        return 0;
    for (size_t k = 0; k < resource->GetCountriesCount(); ++k) {
        const CCountryData country = resource->GetCountryDataByIndex(k);
        ReadImage(country.GetFlag(), file, size);
        for (uint32 type = 0; type < 12; ++type) {
            const CCountryData::Shield shield = country.GetShield(type);
            if (shield.IsValid())
                ReadImage(shield.GetShield(), file, size);
        }
    }
    return 0;
}
