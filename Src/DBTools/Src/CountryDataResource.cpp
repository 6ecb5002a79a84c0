// The process-wide country data resource: loading, the current instance and the lookups.
#include "CountryDataResourceImpl.h"

#include <Platform/IO/BinFile.h>
#include <Platform/STL/stl_algo.h>
#include <Platform/STL/unique_ptr.h>
#include <Platform/Utils/System.h>

#include <algorithm>
#include <cstring>

namespace countrydata {

// The current instance and the create callback. GetInstance runs on any thread while the API
// thread sets and clears both, so every access takes this lock; the callback itself is called
// outside it (it may load the resource).
pz::ThreadSync& InstanceSync()
{
    static pz::ThreadSync sync;
    return sync;
}

pz::weak_ptr<CCountryDataResource>& Instance()
{
    // Weak, so this entry keeps no resource alive: whoever holds the shared pointer from
    // CreateInstance does, and once the last one is released lock() gives null.
    static pz::weak_ptr<CCountryDataResource> instance;
    return instance;
}

CCountryDataResource::TCreateCallback& Callback()
{
    static CCountryDataResource::TCreateCallback callback;
    return callback;
}

} // namespace countrydata

// ---- Loaded data ----

void CCountryDataResourceImpl::AddCountryData(const CCountryDataImplPtr& countryData)
{
    // The binary search in GetCountryDataByIso3Code needs the records in ascending code order. The
    // strict comparison also reports a code that is added twice.
    PZ_ASSERT(m_Countries.empty() || m_Countries.back()->GetIso3Code() < countryData->GetIso3Code());
    m_Countries.push_back(countryData);
}

bool CCountryDataResourceImpl::CompareIsoCode(const CCountryDataImplPtr& countryData, const TIso3& code)
{
    return countryData->m_Iso3 < code;
}

CCountryData CCountryDataResourceImpl::GetCountryDataByIso3Code(const TIso3& code) const
{
    // Finds the first record whose code is not below the wanted one, which need not be equal to
    // it: with DEU, FRA and ITA loaded, asking for ESP stops at FRA, and the comparison afterwards
    // turns that into an empty result.
    const auto at = std::lower_bound(m_Countries.begin(), m_Countries.end(), code,
                                     [](const CCountryDataImplPtr& countryData, const TIso3& wanted) {
                                         // A null record counts as not below the wanted code, so
                                         // the search can stop on it; the result is therefore
                                         // tested for null before use.
                                         if (!countryData.get()) {
                                             PZ_ASSERT(countryData.get() != nullptr);
                                             return false;
                                         }
                                         return CompareIsoCode(countryData, wanted);
                                     });
    // The order matters: the end must be excluded before at is dereferenced, and null before the
    // code is read.
    if (at == m_Countries.end() || !at->get() || (*at)->m_Iso3 != code)
        return CCountryData();
    return CCountryData(*at);
}

CCountryData CCountryDataResourceImpl::GetCountryDataByIndex(size_t index) const
{
    CCountryDataImplPtr result;
    if (index < m_Countries.size())
        result = m_Countries[index];
    PZ_ASSERT(result.get() != nullptr);
    return CCountryData(result);
}

// ---- The shared instance ----

CCountryDataResource::~CCountryDataResource()
{
    // Outlives the locked block, so whatever the callback captured is destroyed after InstanceSync
    // is released.
    TCreateCallback dropped;
    {
        pz::ThreadSyncLock lock(countrydata::InstanceSync());
        // Releasing an old instance must not cut the readers off a newer one.
        if (!countrydata::Instance().lock()) {
            // Reached when no live instance is registered. The object being destroyed does not
            // count as live, since its last strong reference is already gone. The callback goes
            // too, so GetInstance returns null from here on until a new instance or callback is
            // set.
            countrydata::Instance() = pz::weak_ptr<CCountryDataResource>();
            dropped = countrydata::Callback();
            countrydata::Callback() = TCreateCallback();
        }
    }
}

pz::shared_ptr<CCountryDataResource> CCountryDataResource::CreateInstance(const pz::StringW& path,
                                                                         const pz::TLanguageCode& language, bool reuse)
{
    // With reuse a live instance is returned as it is; path and language are ignored then. The
    // lock ends with this block, so the file is loaded without holding it.
    if (reuse) {
        pz::ThreadSyncLock lock(countrydata::InstanceSync());
        if (pz::shared_ptr<CCountryDataResource> live = countrydata::Instance().lock())
            return live;
    }
    pz::shared_ptr<CCountryDataResource> made = pz::make_shared<CCountryDataResource>();
    if (made && !made->InitInstance(path, language)) {
        // Dropped with no instance current, so that its destruction empties the callback too.
        SetInstance(pz::shared_ptr<CCountryDataResource>());
        // Runs the destructor now, while no instance is registered; it takes InstanceSync itself,
        // which is not held here.
        made.reset();
    }
    // After a failed load this registers null, so an earlier instance that others still hold is no
    // longer the current one either.
    SetInstance(made);
    // The caller has to keep this pointer, because the registration alone does not hold the
    // resource.
    return made;
}

// The parameter is taken by value and destroyed after the local lock: if it is the last reference,
// the resource's destructor can take InstanceSync again without finding it held by this call.
void CCountryDataResource::SetInstance(pz::shared_ptr<CCountryDataResource> instance)
{
    pz::ThreadSyncLock lock(countrydata::InstanceSync());
    countrydata::Instance() = instance;
}

// Returns the live instance or, without one, what the callback delivers. That result is not
// registered here; CreateInstance or SetInstance does that, and until then each call runs the
// callback again.
pz::shared_ptr<CCountryDataResource> CCountryDataResource::GetInstance()
{
    TCreateCallback callback;
    {
        pz::ThreadSyncLock lock(countrydata::InstanceSync());
        if (pz::shared_ptr<CCountryDataResource> live = countrydata::Instance().lock())
            return live;
        // A copy: a failed load inside the call empties the stored one.
        callback = countrydata::Callback();
    }
    return callback.obj_ref() ? callback() : pz::shared_ptr<CCountryDataResource>();
}

void CCountryDataResource::SetCreateCallback(const TCreateCallback& callback)
{
    TCreateCallback old;
    {
        pz::ThreadSyncLock lock(countrydata::InstanceSync());
        old = countrydata::Callback();
        countrydata::Callback() = callback;
    }
    // Released outside the lock: it may hold the last reference to a resource.
}

void CCountryDataResource::RemoveCreateCallback() { SetCreateCallback(TCreateCallback()); }

// Loads in a fixed order: signature, country records, then the names for those records. Everything
// goes into a local object that becomes m_pImpl only at the end, so a failure at any step leaves
// the previous m_pImpl untouched.
bool CCountryDataResource::InitInstance(const pz::StringW& path, const pz::TLanguageCode& language)
{
    pz::shared_ptr<CCountryDataResourceImpl> impl = pz::make_shared<CCountryDataResourceImpl>();
    pz::shared_ptr<pz::BinFile> file = pz::make_shared<pz::BinFile>();
    if (!impl || !file || !file->Open(path.GetString(), pz::BinFile::eRead))
        return false;
    char signature[4] = {};
    // The four characters have no terminator, hence memcmp. A file shorter than that fails on the
    // read count, and decoding continues right behind the signature.
    if (file->Read(signature, 4) != 4 || std::memcmp(signature, "cdrs", 4) != 0)
        return false;
    // Set before the translations are read: their reader is given only the resource and the
    // language, not the file.
    impl->m_File = file;
    decoder::TCountryResDecoder reader(*impl, file);
    {
        // The inner block destroys the decoder before the names are loaded, and reader, which it
        // was created on, outlives it.
        pz::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(reader));
        if (!decoder || decoder->decode(*file) != pz::eDone)
            return false;
    }
    // Has to follow the first pass, which supplies the country records to be named and the
    // position of the translations.
    decoder::TTranslationsDecoder names(*impl, language);
    if (!names.Load())
        return false;
    m_pImpl = impl;
    return true;
}

bool CCountryDataResource::SelectLanguage(const pz::TLanguageCode& language)
{
    if (!m_pImpl.get()) {
        PZ_ASSERT(m_pImpl.get() != nullptr);
        return false;
    }
    // Renames the records already loaded, without running the first pass again. The result is
    // false when the names could not be loaded.
    decoder::TTranslationsDecoder names(*m_pImpl, language);
    return names.Load();
}

// ---- Lookups ----

size_t CCountryDataResource::GetCountriesCount() const
{
    if (!m_pImpl.get()) {
        PZ_ASSERT(m_pImpl.get() != nullptr);
        return 0;
    }
    return m_pImpl->m_Countries.size();
}

CCountryData CCountryDataResource::GetCountryDataByIso3Code(const TIso3& code) const
{
    if (!m_pImpl.get()) {
        PZ_ASSERT(m_pImpl.get() != nullptr);
        return CCountryData();
    }
    return m_pImpl->GetCountryDataByIso3Code(code);
}

CCountryData CCountryDataResource::GetCountryDataByIndex(size_t index) const
{
    if (!m_pImpl.get()) {
        PZ_ASSERT(m_pImpl.get() != nullptr);
        return CCountryData();
    }
    return m_pImpl->GetCountryDataByIndex(index);
}

pz::Icon CCountryDataResource::GetDefaultFlag() const
{
    if (!m_pImpl.get()) {
        PZ_ASSERT(m_pImpl.get() != nullptr);
        return pz::Icon();
    }
    // The record with the code ZZZ holds the fallbacks. If the resource has none, the lookup gives
    // an empty record, and GetFlag asserts and returns an empty icon.
    return m_pImpl->GetCountryDataByIso3Code(TIso3("ZZZ")).GetFlag();
}

CCountryData::Shield CCountryDataResource::GetDefaultShield() const
{
    if (!m_pImpl.get()) {
        PZ_ASSERT(m_pImpl.get() != nullptr);
        return CCountryData::Shield();
    }
    // Type 0 of the ZZZ record is the fallback shield, used when a country or its shield type is
    // unknown.
    return m_pImpl->GetCountryDataByIso3Code(TIso3("ZZZ")).GetShield(0);
}

namespace {

// The current instance's record of code; empty without either.
CCountryData CurrentRecord(const TIso3& code)
{
    // May load the resource through the create callback. The local pointer keeps the instance
    // alive during the lookup.
    const pz::shared_ptr<CCountryDataResource> instance = CCountryDataResource::GetInstance();
    return instance ? instance->GetCountryDataByIso3Code(code) : CCountryData();
}

} // namespace

pz::StringA CCountryDataResource::LoadCountryName(const TIso3& code) { return CurrentRecord(code).GetName(); }

pz::StringA CCountryDataResource::LoadCountryAddressFormat(const TIso3& code)
{
    const CCountryData country = CurrentRecord(code);
    // Tested first because the getter asserts on an empty record, whereas an unknown code or an
    // absent resource is an ordinary case here. The next lookups do the same.
    return country.IsValid() ? country.GetAddressFormat() : pz::StringA();
}

pz::vec2d CCountryDataResource::LoadCountryReferencePoint(const TIso3& code)
{
    const CCountryData country = CurrentRecord(code);
    return country.IsValid() ? country.GetReferencePoint() : pz::vec2d();
}

pz::rectd CCountryDataResource::LoadCountryBoundingRectangle(const TIso3& code)
{
    const CCountryData country = CurrentRecord(code);
    return country.IsValid() ? country.GetBoundingRectangle() : pz::rectd();
}

bool CCountryDataResource::GetLeftDriveSide(const TIso3& code)
{
    const CCountryData country = CurrentRecord(code);
    // False also stands for an unknown country or no loaded resource, not only for driving on the
    // right.
    return country.IsValid() && country.GetLeftDriveSide();
}

CCountryData::Shield CCountryDataResource::GetShieldForCountry(const TIso3& code, int shieldType)
{
    const pz::shared_ptr<CCountryDataResource> instance = GetInstance();
    if (!instance)
        return CCountryData::Shield();
    const CCountryData country = instance->GetCountryDataByIso3Code(code);
    // An unknown country goes straight to the default shield, which avoids the assertion GetShield
    // makes on an empty record.
    if (!country.IsValid())
        return instance->GetDefaultShield();
    const CCountryData::Shield shield = country.GetShield(uint32(shieldType));
    // A known country without this type falls back as well: asked for type 7 where only 1 and 2
    // exist, it gives the default shield.
    return shield.IsValid() ? shield : instance->GetDefaultShield();
}
