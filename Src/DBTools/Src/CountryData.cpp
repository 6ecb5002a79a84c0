// Country records, road shields, their image sources and the name tokens.
#include "CountryDataResourceImpl.h"

#include <Platform/IO/BinFile.h>
#include <Platform/Utils/BlobData.h>
#include <Platform/Utils/System.h>

#include <cstring>

namespace countrydata {

// One lock covers every resource file, so reads of different files wait for each other too.
pz::ThreadSync& FileSync()
{
    // Built on the first call, so callers do not depend on the order in which static objects of
    // other source files are set up.
    static pz::ThreadSync sync;
    return sync;
}

} // namespace countrydata

// ---- Name tokens ----

CountryNameTranslationsTokens::CountryNameTranslationsTokens(const pz::StringA& tokens)
    : m_pimpl(pz::make_shared<CountryNameTranslationsTokensImpl>())
{
    if (m_pimpl)
        m_pimpl->m_Tokens = tokens;
}

// Tells whether text occurs in the token string at the start of a token. The comparison is
// byte-wise and case-sensitive, and text may span several tokens. With the tokens "united
// kingdom", "king" matches at position 7 because a space precedes it, while "dom" is found at 11
// behind a 'g' and gives false.
bool CountryNameTranslationsTokens::CheckPartialMatch(const pz::StringW& text) const
{
    if (!m_pimpl.get()) {
        PZ_ASSERT(m_pimpl.get() != nullptr);
        return false;
    }
    const pz::StringA wanted(text);
    const char* tokens = m_pimpl->m_Tokens.GetString();
    // Empty text matches whatever the tokens are, even when there are none.
    if (*wanted.GetString() == 0)
        return true;
    // The search resumes one byte after a rejected hit, so a later or overlapping occurrence still
    // counts. Position 0 has to be tested first, as at[-1] would read before the string there.
    for (const char* at = std::strstr(tokens, wanted.GetString()); at; at = std::strstr(at + 1, wanted.GetString()))
        if (at == tokens || at[-1] == ' ')
            return true;
    return false;
}

const TIso3& CountryNameTranslationsTokens::GetCountryIsoCode() const
{
    // Static because a reference is returned: the empty code must outlive the call. In the normal
    // case the reference points into the shared token data and holds only as long as that data
    // does.
    static const TIso3 kEmpty;
    if (!m_pimpl.get()) {
        PZ_ASSERT(m_pimpl.get() != nullptr);
        return kEmpty;
    }
    return m_pimpl->m_Iso;
}

// ---- Records ----

pz::StringA CCountryDataImpl::GetName() const
{
    // The name is copied while the lock is held, so a concurrent SetName cannot change it halfway
    // through the copy.
    pz::ThreadSyncLock lock(m_NameSync);
    return m_Name;
}

void CCountryDataImpl::SetName(const pz::StringA& name)
{
    pz::ThreadSyncLock lock(m_NameSync);
    m_Name = name;
}

pz::shared_ptr<CountryNameTranslationsTokensImpl> CCountryDataImpl::GetTokens() const
{
    // The caller receives its own reference: tokens it is searching stay alive when SetTokens
    // installs another set meanwhile.
    pz::ThreadSyncLock lock(m_NameSync);
    return m_pTokens;
}

void CCountryDataImpl::SetTokens(const pz::shared_ptr<CountryNameTranslationsTokensImpl>& tokens)
{
    // Declared before the lock and therefore destroyed after it: if this was the last reference,
    // the old tokens are freed with m_NameSync already released.
    pz::shared_ptr<CountryNameTranslationsTokensImpl> old;
    pz::ThreadSyncLock lock(m_NameSync);
    old = m_pTokens;
    m_pTokens = tokens;
}

// An empty record yields an empty name without an assertion, unlike most getters below;
// LoadCountryName relies on this and does not test the record first.
pz::StringA CCountryData::GetName() const { return m_CountryDataPtr ? m_CountryDataPtr->GetName() : pz::StringA(); }

pz::StringA CCountryData::GetNativeName() const
{
    return m_CountryDataPtr ? m_CountryDataPtr->m_NativeName : pz::StringA();
}

TIso3 CCountryData::GetIso3Code() const
{
    // An empty record counts as a caller's mistake here: it is asserted and a default value
    // returned. Callers that may hold one test IsValid first.
    if (!m_CountryDataPtr) {
        PZ_ASSERT(false);
        return TIso3();
    }
    return m_CountryDataPtr->m_Iso3;
}

TIso2 CCountryData::GetIso2Code() const
{
    if (!m_CountryDataPtr) {
        PZ_ASSERT(false);
        return TIso2();
    }
    return m_CountryDataPtr->m_Iso2;
}

pz::StringA CCountryData::GetAddressFormat() const
{
    if (!m_CountryDataPtr) {
        PZ_ASSERT(false);
        return pz::StringA();
    }
    return m_CountryDataPtr->m_AddressFormat;
}

pz::vec2d CCountryData::GetReferencePoint() const
{
    if (!m_CountryDataPtr) {
        PZ_ASSERT(false);
        return pz::vec2d();
    }
    return m_CountryDataPtr->m_ReferencePoint;
}

pz::rectd CCountryData::GetBoundingRectangle() const
{
    if (!m_CountryDataPtr) {
        PZ_ASSERT(false);
        return pz::rectd();
    }
    return m_CountryDataPtr->m_BoundingRectangle;
}

pz::Icon CCountryData::GetFlag() const
{
    if (!m_CountryDataPtr.get()) {
        PZ_ASSERT(m_CountryDataPtr.get());
        return pz::Icon();
    }
    return pz::Icon(m_CountryDataPtr->m_pFlag);
}

CCountryData::Shield CCountryData::GetShield(uint32 type) const
{
    if (!m_CountryDataPtr.get()) {
        PZ_ASSERT(m_CountryDataPtr.get());
        return Shield();
    }
    // The first shield of the type wins and null entries are skipped. A type the country lacks
    // gives an empty Shield without an assertion, which GetShieldForCountry replaces by the
    // default one.
    for (const pz::shared_ptr<CShieldImpl>& shield : m_CountryDataPtr->m_Shields)
        if (shield && shield->m_Type == type)
            return Shield(shield);
    return Shield();
}

CountryNameTranslationsTokens CCountryData::GetCountryNameTranslationTokens() const
{
    if (!m_CountryDataPtr.get()) {
        PZ_ASSERT(m_CountryDataPtr.get());
        return CountryNameTranslationsTokens();
    }
    return CountryNameTranslationsTokens(m_CountryDataPtr->GetTokens());
}

pz::vector<pz::StringA>* CCountryData::GetWikiLanguages()
{
    if (!m_CountryDataPtr.get()) {
        PZ_ASSERT(m_CountryDataPtr.get());
        return nullptr;
    }
    // Points into the record itself, not to a copy: it must not be used after the record is gone,
    // and a change made through it alters the record.
    return &m_CountryDataPtr->m_WikiLanguages;
}

pz::vector<pz::StringA>* CCountryData::GetOfficialLanguages()
{
    if (!m_CountryDataPtr.get()) {
        PZ_ASSERT(m_CountryDataPtr.get());
        return nullptr;
    }
    return &m_CountryDataPtr->m_OfficialLanguages;
}

bool CCountryData::GetLeftDriveSide() const
{
    if (!m_CountryDataPtr) {
        PZ_ASSERT(m_CountryDataPtr);
        return false;
    }
    return m_CountryDataPtr->m_LeftDriveSide;
}

// ---- Shields ----

const CShieldImpl* CCountryData::Shield::Checked() const
{
    // Stands in for a missing shield, so the getters below need no test of their own. Being
    // static, it also keeps the reference returned by GetTextRectangle valid.
    static const CShieldImpl kEmpty;
    if (!m_ShieldImpl.get()) {
        PZ_ASSERT(m_ShieldImpl.get());
        return &kEmpty;
    }
    return m_ShieldImpl.get();
}

pz::Icon CCountryData::Shield::GetShield() const { return pz::Icon(Checked()->m_pImage); }
const rectf& CCountryData::Shield::GetTextRectangle() const { return Checked()->m_TextRect; }
uint32 CCountryData::Shield::GetType() const { return Checked()->m_Type; }
uint32 CCountryData::Shield::GetRoutePriority() const { return Checked()->m_RoutePriority; }
uint32 CCountryData::Shield::GetRoadCodeImportance() const { return Checked()->m_RoadCodeImportance; }
uint32 CCountryData::Shield::GetTextColor() const { return Checked()->m_TextColor; }
uint32 CCountryData::Shield::GetSignpostBackgroundColor() const { return Checked()->m_SignpostBackgroundColor; }
uint32 CCountryData::Shield::GetSignpostTextColor() const { return Checked()->m_SignpostTextColor; }
bool CCountryData::Shield::UsePrefix() const { return Checked()->m_UsePrefix; }
bool CCountryData::Shield::UseSuffix() const { return Checked()->m_UseSuffix; }
bool CCountryData::Shield::AllowTextOnTwoLines() const { return Checked()->m_AllowTextOnTwoLines; }

// ---- Image source ----

TCountryResIconBlobDataSource::TCountryResIconBlobDataSource(uint32 offset, pz::shared_ptr<pz::BinFile> file)
    : m_Offset(offset), m_file(file)
{
    PZ_ASSERT(m_file);
}

// Reads the image stored at m_Offset: a length in groups of seven bits, lowest group first, with
// the high bit set on bytes that have a successor, then that many bytes of image. The bytes AC 02
// give 0x2C + (2 << 7) = 300. Any failure returns null, never a partly filled blob.
pz::shared_ptr<pz::BlobData> TCountryResIconBlobDataSource::DoIconGetBlobData() const
{
    if (m_Offset == kNoImage || !m_file)
        return pz::shared_ptr<pz::BlobData>();
    pz::shared_ptr<pz::BlobData> blob = pz::make_shared<pz::BlobData>();
    if (!blob)
        return blob;
    // Held until the return: the file has a single read position, and another reader's seek
    // between ours and the last read would deliver foreign bytes.
    pz::ThreadSyncLock lock(countrydata::FileSync());
    const long fileSize = m_file->GetSize();
    // The negative size is ruled out first, since it would turn into a huge value as uint64. An
    // offset below the size also fits the long that Seek takes.
    if (fileSize < 0 || uint64(m_Offset) >= uint64(fileSize) || !m_file->Seek(long(m_Offset), pz::Stream::eSeekStart))
        return pz::shared_ptr<pz::BlobData>();
    // A redirected resource folder may hold any file: at most five bytes of length, and the
    // length must lie inside the file.
    uint64 length = 0;
    // Starts with the continuation bit set so that the loop reads its first byte.
    unsigned char byte = 0x80;
    for (int k = 0; k < 5 && (byte & 0x80); ++k) {
        if (m_file->Read(&byte, 1) != 1)
            return pz::shared_ptr<pz::BlobData>();
        length |= uint64(byte & 0x7F) << (7 * k);
    }
    // A bit still set after five bytes means the length never ended. Tell is checked for failure
    // before it is subtracted; in a file of 1000 bytes with the image starting at 990, a length of
    // 10 passes and 11 does not.
    if ((byte & 0x80) || m_file->Tell() < 0 || length > uint64(fileSize - m_file->Tell()))
        return pz::shared_ptr<pz::BlobData>();
    // The size is compared as well, so a blob that holds fewer bytes than announced is rejected.
    if (!blob->SetData(*m_file, uint32(length)) || blob->GetSize() != length)
        return pz::shared_ptr<pz::BlobData>();
    blob->SetType(pz::BlobData::eBlobCVG);
    return blob;
}
