/*
 * Opens the world map with its storage and serves the language and country questions that the
 * decoders and callers ask about it. Init comes first: it opens the data and builds the tile cache
 * that GetCustomRead then hands to reads. Translated strings load lazily, on the first GetString,
 * from the folder given to Init and in the interface language set by then. Country names and their
 * search tokens come from the shared country data resource instead.
 */
#include <DBTools/MapReader.h>

#include <DBTools/CountryData.h>
#include <DBTools/FixedSizeIso.h>
#include <DBTools/MapReaderCustomization.h>
#include <DBTools/ProtoStringResource.h>

#include <Platform/IO/FileUtils.h>

#include <cstring>

namespace DBReader {

namespace {

pz::TLanguageCode NormalizedEmptyCode()
{
    pz::TLanguageCode code;
    code.NormalizeLanguage(pz::TLanguageCode::eNormalizeDefault);
    return code;
}

} // namespace

// The base receives this object before the language members are constructed, so it may keep the
// pointer but must not ask for a language yet.
CMapReader::CMapReader()
    : CDBReader(static_cast<ILanguageUtils*>(this)), m_MapLanguage(NormalizedEmptyCode()),
      m_InterfaceLanguage(NormalizedEmptyCode())
{
}

CMapReader::~CMapReader()
{
    delete m_pStringRes;
    delete m_pCustomization;
    // The decoders of the reader part still hold this object as their language utilities:
    // they go before the members they would ask.
    Destroy();
}

// May be called again: the customization is then kept and only its cache is set up anew. Any
// failing step returns false and leaves the earlier ones done.
bool CMapReader::Init(const char16_t* worldMapPath, const char16_t* storagePath, const char16_t* translationsFolder)
{
    if (!Create(worldMapPath, nullptr) || !Open(storagePath))
        return false;
    if (!m_pCustomization) {
        // The object must already be owned by a shared_ptr, otherwise lock() yields null and the
        // customization can read no tile. It holds the reader weakly, so the two do not keep each
        // other alive.
        m_pCustomization = new CMapReaderCustomization(eDBAccessDefault, weak_from_this().lock());
        if (!m_pCustomization)
            return false;
    }
    if (!m_pCustomization->Init(CMapReaderCustomization::kDefaultCapacity))
        return false;
    // A null folder keeps the earlier one. The folder is looked at only when InitStringRes builds
    // the string resource.
    if (translationsFolder)
        m_TranslationsFolder = translationsFolder;
    return true;
}

TReaderCustomization CMapReader::GetCustomRead(TDBAccessSlot slot)
{
    return TReaderCustomization{slot, nullptr, m_pCustomization};
}

void CMapReader::SetMapLanguage(const pz::TLanguageCode& code) { m_MapLanguage = code; }

void CMapReader::SetInterfaceLanguage(const pz::TLanguageCode& code)
{
    m_InterfaceLanguage = code;
    // Without a string resource the stored code is enough, since InitStringRes applies it on
    // loading.
    if (m_pStringRes)
        m_pStringRes->SetCurrentLanguage(m_InterfaceLanguage);
}

pz::TLanguageCode CMapReader::GetMapLanguage() const { return m_MapLanguage; }

pz::TLanguageCode CMapReader::GetInterfaceLanguage() const { return m_InterfaceLanguage; }

bool CMapReader::GetCountryISOStr(char* out, uint32 countryIso) const
{
    // The decoders hand a country id (16 bits); a packed three-letter code has its third letter
    // in byte 2 (0x410000 at least), so the two forms never meet.
    if (countryIso <= 0xFFFFu)
        countryIso = countryIso == 0 ? TFixedSizeIso<3>::kUnknownId : GetCountryISOById(countryIso);
    // Copies exactly four bytes, so out must have room for four.
    std::memcpy(out, TFixedSizeIso<3>(countryIso).GetText(), 4);
    return true;
}

bool CMapReader::GetCountryISOInt(uint32& out, const char* isoText) const
{
    out = TFixedSizeIso<3>(isoText).GetPacked();
    return true;
}

// Goes from country id to ISO code to name. An id without a code returns before out is emptied, so
// out then keeps its old text.
bool CMapReader::GetCountryName(pz::StringW& out, uint32 countryId) const
{
    const uint32 iso = GetCountryISOById(countryId);
    if (iso == TFixedSizeIso<3>::kUnknownId)
        return false;
    const pz::shared_ptr<CCountryDataResource> countries = CCountryDataResource::GetInstance();
    out.Empty();
    if (countries)
        out.SetString(countries->LoadCountryName(TFixedSizeIso<3>(iso)).GetString());
    return !out.IsEmpty();
}

// Gives an empty string, never null, when the resource or the text is missing, so callers need no
// check.
const char16_t* CMapReader::GetString(uint32 stringId) const
{
    if (!m_pStringRes && !InitStringRes())
        return u"";
    const char16_t* text = m_pStringRes ? m_pStringRes->GetString(stringId, true) : nullptr;
    return text ? text : u"";
}

bool CMapReader::LoadCountryNameTokens(const char* isoText)
{
    const pz::shared_ptr<CCountryDataResource> countries = CCountryDataResource::GetInstance();
    return countries && m_CountryTokens.LoadCountryNameTokens(*countries, isoText);
}

uint32 CMapReader::GetLoadedCountriesCount() const { return m_CountryTokens.GetLoadedCountriesCount(); }

bool CMapReader::CheckPartialMatch(uint32 index, const pz::StringW& text) const
{
    return m_CountryTokens.CheckPartialMatch(index, text);
}

bool CMapReader::GetCountryIsoCode(pz::StringW& out, uint32 index) const
{
    return m_CountryTokens.GetCountryIsoCode(out, index);
}

bool CMapReader::InitStringRes() const
{
    // Works on a copy, because MakePath changes the string it is given and m_TranslationsFolder
    // must stay a bare folder.
    pz::StringW path = m_TranslationsFolder;
    pz::Files::MakePath(path, u"Translations.proto");
    delete m_pStringRes;
    m_pStringRes = new CProtoStringResource(path);
    return m_pStringRes && m_pStringRes->SetCurrentLanguage(m_InterfaceLanguage);
}

} // namespace DBReader
