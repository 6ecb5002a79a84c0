#pragma once
// The country data resource and its records: per-country codes, names in the selected language,
// address format, reference point and bounds, flag, road shields, languages and drive side, read
// from "Countries.proto". One shared instance is reached through a weak reference that a create
// callback refills; records are small handles over immutable data that outlive the resource.
#include <DBTools/FixedSizeIso.h>
#include <Platform/Graphics/Icon.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Strings/LanguageCode.h>
#include <Platform/Threads/ThreadSync.h>

namespace pz {
class BinFile;
using vec2d = Vec2<double>;
using rectd = Envelope<double>; // left west, top south, right east, bottom north
} // namespace pz
using rectf = pz::Envelope<float>;

// The words of one country's names in every language, joined by single spaces, and its code.
class CountryNameTranslationsTokensImpl : public pzAlloc {
public:
    pz::StringA m_Tokens;
    TIso3 m_Iso;
};

// A shared handle on a country's name words; search matches typed text against them.
class CountryNameTranslationsTokens : public pzAlloc {
public:
    CountryNameTranslationsTokens() = default;
    explicit CountryNameTranslationsTokens(const pz::shared_ptr<CountryNameTranslationsTokensImpl>& impl)
        : m_pimpl(impl)
    {
    }
    // Words given as they are (no code).
    explicit CountryNameTranslationsTokens(const pz::StringA& tokens);
    CountryNameTranslationsTokens(const CountryNameTranslationsTokens&) = default;
    CountryNameTranslationsTokens& operator=(const CountryNameTranslationsTokens&) = default;
    virtual ~CountryNameTranslationsTokens() = default;

    bool IsValid() const { return m_pimpl.get() != nullptr; }
    // Whether text, as UTF-8, starts a word or a run of following words; an empty text matches.
    // False (asserted) on an empty handle.
    virtual bool CheckPartialMatch(const pz::StringW& text) const;
    // Asserted and an empty code on an empty handle.
    const TIso3& GetCountryIsoCode() const;
    // The words; empty on an empty handle.
    pz::StringA GetTokens() const { return m_pimpl ? m_pimpl->m_Tokens : pz::StringA(); }

private:
    pz::shared_ptr<CountryNameTranslationsTokensImpl> m_pimpl;
};

// One road shield of a country.
class CShieldImpl : public pzAlloc {
public:
    rectf m_TextRect;
    pz::shared_ptr<pz::IconBlobDataSource> m_pImage;
    uint32 m_Type = 0;
    uint32 m_RoutePriority = 0;
    uint32 m_RoadCodeImportance = 0;
    uint32 m_TextColor = 0;
    uint32 m_SignpostBackgroundColor = 0;
    uint32 m_SignpostTextColor = 0;
    bool m_UsePrefix = false;
    bool m_UseSuffix = false;
    bool m_AllowTextOnTwoLines = false;
};

// One country. Everything but the name and the tokens is fixed once read; those two change with
// the language and are read and written under the record's lock.
class CCountryDataImpl : public pzAlloc {
public:
    const TIso3& GetIso3Code() const { return m_Iso3; }
    pz::StringA GetName() const;
    void SetName(const pz::StringA& name);
    pz::shared_ptr<CountryNameTranslationsTokensImpl> GetTokens() const;
    void SetTokens(const pz::shared_ptr<CountryNameTranslationsTokensImpl>& tokens);

    pz::StringA m_Name;
    pz::StringA m_NativeName;
    TIso3 m_Iso3;
    TIso2 m_Iso2;
    pz::StringA m_AddressFormat;
    pz::vec2d m_ReferencePoint;
    pz::rectd m_BoundingRectangle;
    pz::shared_ptr<pz::IconBlobDataSource> m_pFlag;
    pz::vector<pz::shared_ptr<CShieldImpl>> m_Shields;
    pz::shared_ptr<CountryNameTranslationsTokensImpl> m_pTokens;
    bool m_LeftDriveSide = false;
    pz::vector<pz::StringA> m_WikiLanguages;
    pz::vector<pz::StringA> m_OfficialLanguages;
    mutable pz::ThreadSync m_NameSync;
};
using CCountryDataImplPtr = pz::shared_ptr<CCountryDataImpl>;

// The bytes of one image entry of the resource file, read when an icon needs them.
class TCountryResIconBlobDataSource : public pz::IconBlobDataSource {
public:
    static constexpr uint8 kSourceType = 60;
    static constexpr uint32 kNoImage = 0xFFFFFFFFu;

    // An empty file is asserted.
    TCountryResIconBlobDataSource(uint32 offset, pz::shared_ptr<pz::BinFile> file);
    ~TCountryResIconBlobDataSource() override = default;
    uint8 DoGetIconBlobDataSourceType() const override { return kSourceType; }
    uint32 DoGetIconBlobDataUid() const override { return m_Offset; }
    // A vector-graphics blob; empty for kNoImage or an entry that cannot be read whole.
    pz::shared_ptr<pz::BlobData> DoIconGetBlobData() const override;

    // The reader makes the offsets absolute once the images section is known.
    void AddToOffset(uint32 base) { m_Offset += base; }

private:
    uint32 m_Offset;
    pz::shared_ptr<pz::BinFile> m_file;
};

// A handle on one country; empty when nothing was found.
class CCountryData {
public:
    // A handle on one road shield; empty when the country has no shield of the type.
    class Shield {
    public:
        Shield() = default;
        explicit Shield(const pz::shared_ptr<CShieldImpl>& impl) : m_ShieldImpl(impl) {}
        bool IsValid() const { return m_ShieldImpl.get() != nullptr; }
        // Every accessor of an empty shield asserts and gives a zero value.
        pz::Icon GetShield() const;
        const rectf& GetTextRectangle() const;
        uint32 GetType() const;
        uint32 GetRoutePriority() const;
        uint32 GetRoadCodeImportance() const;
        uint32 GetTextColor() const;
        uint32 GetSignpostBackgroundColor() const;
        uint32 GetSignpostTextColor() const;
        bool UsePrefix() const;
        bool UseSuffix() const;
        bool AllowTextOnTwoLines() const;

    private:
        const CShieldImpl* Checked() const;
        pz::shared_ptr<CShieldImpl> m_ShieldImpl;
    };

    CCountryData() = default;
    explicit CCountryData(const CCountryDataImplPtr& impl) : m_CountryDataPtr(impl) {}

    bool IsValid() const { return m_CountryDataPtr.get() != nullptr; }
    // Name in the selected language; empty on an empty handle, nothing logged.
    pz::StringA GetName() const;
    pz::StringA GetNativeName() const;
    // The accessors below assert on an empty handle and give an empty or zero value.
    TIso3 GetIso3Code() const;
    TIso2 GetIso2Code() const;
    pz::StringA GetAddressFormat() const;
    pz::vec2d GetReferencePoint() const;
    pz::rectd GetBoundingRectangle() const;
    pz::Icon GetFlag() const;
    // The first shield of the type in file order.
    Shield GetShield(uint32 type) const;
    CountryNameTranslationsTokens GetCountryNameTranslationTokens() const;
    // Null on an empty handle.
    pz::vector<pz::StringA>* GetWikiLanguages();
    pz::vector<pz::StringA>* GetOfficialLanguages();
    bool GetLeftDriveSide() const;

private:
    CCountryDataImplPtr m_CountryDataPtr;
};

class CCountryDataResourceImpl;

class CCountryDataResource : public pzAlloc {
public:
    using TCreateCallback = pz::function<pz::shared_ptr<CCountryDataResource>>;

    CCountryDataResource() = default;
    CCountryDataResource(const CCountryDataResource&) = delete;
    CCountryDataResource& operator=(const CCountryDataResource&) = delete;
    // Clears the current instance and the create callback unless the instance is another live
    // object.
    virtual ~CCountryDataResource();

    // The resource of the file with names in language, made the current instance; with reuse the
    // live current instance instead. Empty on failure, and then no instance is current.
    static pz::shared_ptr<CCountryDataResource> CreateInstance(const pz::StringW& path,
                                                               const pz::TLanguageCode& language, bool reuse);
    // Loads this object's data; true on success.
    bool InitInstance(const pz::StringW& path, const pz::TLanguageCode& language);
    static void SetInstance(pz::shared_ptr<CCountryDataResource> instance);
    // The live current instance, else what the create callback returns, else empty.
    static pz::shared_ptr<CCountryDataResource> GetInstance();
    static void SetCreateCallback(const TCreateCallback& callback);
    static void RemoveCreateCallback();

    // Re-reads the names in language; false (names of the languages read so far kept, tokens
    // unchanged) when the translations cannot be read.
    virtual bool SelectLanguage(const pz::TLanguageCode& language);
    size_t GetCountriesCount() const;
    virtual CCountryData GetCountryDataByIso3Code(const TIso3& code) const;
    CCountryData GetCountryDataByIndex(size_t index) const;
    // Flag of the default record "ZZZ".
    virtual pz::Icon GetDefaultFlag() const;
    // Shield of type 0 of the default record "ZZZ".
    CCountryData::Shield GetDefaultShield() const;

    // Values of the current instance's record; defaults without an instance or a record.
    static pz::StringA LoadCountryName(const TIso3& code);
    static pz::StringA LoadCountryAddressFormat(const TIso3& code);
    static pz::vec2d LoadCountryReferencePoint(const TIso3& code);
    static pz::rectd LoadCountryBoundingRectangle(const TIso3& code);
    static bool GetLeftDriveSide(const TIso3& code);
    // The country's shield of that type, else the default shield; empty without an instance.
    static CCountryData::Shield GetShieldForCountry(const TIso3& code, int shieldType);

private:
    pz::shared_ptr<CCountryDataResourceImpl> m_pImpl;
};
