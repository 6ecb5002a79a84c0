#pragma once
// The weather resource: the catalogue that turns a weather reply's condition and parameter ids
// into texts of the interface language and icons, and the service limits, read from the
// "xq_weather" file "Data\Res\Weather.proto".
//
// Only the chosen language's texts are held (the other languages stay deflated in the file) and the
// icons stay in the file (a data source holds a position and a uid). The texts are one immutable
// catalogue object replaced whole, under a lock, by each language change: a reply filled on a
// transfer thread reads the object it took, never texts being rewritten.
#include <API/WeatherService.h>
#include <Platform/Compression/ZUncompressor.h>
#include <Platform/Graphics/Icon.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/MemStream.h>
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Serialization/FieldDecoders.h>
#include <Platform/Strings/LanguageCode.h>
#include <Platform/Strings/String.h>
#include <Platform/Threads/ThreadSync.h>

namespace pz {
class StructDecoder;
}

namespace qorImpl {
namespace weather {

class CResource {
public:
    struct TParameter {
        pz::StringW m_Id; // while decoding
        int m_nIndex = 0;
    };
    struct TCondition {
        pz::StringW m_Id; // while decoding
        // Icon offsets within the icons field while decoding; absolute file positions after.
        uint32 m_nDayIcon = 0, m_nNightIcon = 0;
        int m_nIndex = 0;
    };
    // Ids ordered by their UTF-16 code units.
    struct TIdLess {
        bool operator()(const pz::StringW& a, const pz::StringW& b) const;
    };
    using TParameters = pz::map<pz::StringW, TParameter, TIdLess>;
    using TConditions = pz::map<pz::StringW, TCondition, TIdLess>;
    // Both catalogues as the file gives them; fixed once loaded.
    struct TIds {
        TParameters m_Parameters;
        TConditions m_Conditions;
    };
    // One language's texts in one block: for each parameter by index its name, metric, imperial UK
    // and imperial US unit, then each condition's description, every text followed by a zero unit.
    // The starts and the units lie in one block of the platform heap.
    struct TTexts {
        TTexts() = default;
        TTexts(const TTexts&) = delete;
        TTexts& operator=(const TTexts&) = delete;
        ~TTexts();
        // Room for texts starts and units units (at least one), none of it cleared; false when
        // the heap refuses it.
        bool Allocate(uint32 texts, uint32 units);

        uint32* m_pStarts = nullptr; // the first unit of each text
        char16_t* m_pUnits = nullptr;
        uint32 m_nTexts = 0, m_nUnits = 0;
        bool m_bRead = false; // false: no language read yet
        // Text k (empty beyond the block).
        const char16_t* Get(uint32 k, uint32& length) const;
    };
    // One immutable state: the ids with one language's texts.
    struct TCatalogue {
        pz::shared_ptr<const TIds> m_pIds;
        TTexts m_Texts;
        const TParameters& Parameters() const { return m_pIds->m_Parameters; }
        const TConditions& Conditions() const { return m_pIds->m_Conditions; }
        // which: 0 name, 1 metric, 2 imperial UK, 3 imperial US unit.
        pz::StringW ParameterText(const TParameter& parameter, int which) const;
        // The text of the chosen language; the id until one is read.
        pz::StringW Description(const pz::StringW& id, const TCondition& condition) const;
    };

    // The decoding target of the top-level record.
    class TDecoder {
    public:
        explicit TDecoder(CResource& resource) : m_pResource(&resource) {}
        bool begin(bool& skip);
        bool map(pz::StructDecoder& decoder);
        bool end();

        CResource* m_pResource;
        pz::vector<TParameter> m_Parameters;
        pz::vector<TCondition> m_Conditions;
        pz::StructInfoDecoder m_Icons;
        bool m_bFailed = false;
    };

    // The decoding target of one translation entry: each entry read joins the resource's index.
    class TTranslationsDecoder {
    public:
        explicit TTranslationsDecoder(CResource& resource) : m_pResource(&resource) {}
        bool begin(bool& skip);
        bool map(pz::StructDecoder& decoder);
        bool end();

        CResource* m_pResource;
        pz::StringA m_Language;
        pz::StructInfoDecoder m_Block;
        uint32 m_nLongest = 0;
    };
    // Where one language's block lies in the file.
    struct TEntry {
        pz::TLanguageCode m_Language;
        int64 m_nOffset = 0;
        uint32 m_nSize = 0;
    };

    // The file from the resource folders; path names it instead when not empty.
    explicit CResource(const pz::StringW& path = pz::StringW());

    // Reads the tag, the limits and both catalogues (texts empty, descriptions the ids).
    bool Init();
    // Reads the texts of the entry that best matches the interface language (the SDK's, or the
    // given one); false leaves the texts as they were.
    bool InitTranslations();
    bool InitTranslations(const pz::TLanguageCode& language);

    // Completes decoded replies with descriptions, icons, parameter names and units.
    void FillResourceData(qor::IList<qor::weather::LocationForecast>& results, qor::EUnitSystem unitSystem) const;
    // The whole condition catalogue, day and night entry of each condition by ascending id.
    qor::weather::LocationForecast GetAllConditions() const;

    uint32 GetMaxHours() const { return m_nMaxHours; }
    uint32 GetMaxDays() const { return m_nMaxDays; }
    uint32 GetMaxPositions() const { return m_nMaxPositions; }
    // The catalogue a reader works on until it asks again.
    pz::shared_ptr<const TCatalogue> GetCatalogue() const;
    // The resource icon of a condition, day (daylight other than 2) or night.
    qor::Image ConditionIcon(const pz::StringW& id, const TCondition& condition, int daylight) const;

private:
    bool OpenFile(pz::StringW& path) const;
    // The translation entries of the file, read once.
    bool IndexTranslations();
    void SetCatalogue(const pz::shared_ptr<const TCatalogue>& catalogue);

    uint32 m_nMaxHours = 0;
    uint32 m_nMaxDays = 0;
    uint32 m_nMaxPositions = 0;
    pz::shared_ptr<const TCatalogue> m_pCatalogue;
    pz::StructInfoDecoder m_Translations;
    pz::StringW m_Path;
    // The language entries (codes and block positions only: the texts stay in the file) and the
    // longest text of the table; the file stays open for the language changes.
    pz::vector<TEntry> m_Entries;
    uint32 m_nLongest = 0;
    pz::BinFile m_File;
    // Working state of the language changes (API thread only), overwritten by each: the inflater,
    // reset for every block, and the buffers of the packed and the inflated block.
    pz::ZUncompressor m_Inflater;
    pz::BinMem m_Packed;
    pz::BinMem m_Plain;
    mutable pz::ThreadSync m_CatalogueSync;
};

// The bytes of one condition icon, read from the file when the icon service draws it.
class TWeatherIconBlobDataSource : public pz::IconBlobDataSource {
public:
    static constexpr uint8 kSourceType = 40;
    TWeatherIconBlobDataSource(uint32 uid, uint32 position, const pz::StringW& path)
        : m_nUid(uid), m_nPosition(position), m_Path(path)
    {
    }
    uint8 DoGetIconBlobDataSourceType() const override { return kSourceType; }
    uint32 DoGetIconBlobDataUid() const override { return m_nUid; }
    // A vector-graphics blob; empty when the file or the entry cannot be read whole.
    pz::shared_ptr<pz::BlobData> DoIconGetBlobData() const override;

    uint32 GetPosition() const { return m_nPosition; }

private:
    uint32 m_nUid;
    uint32 m_nPosition;
    pz::StringW m_Path;
};

} // namespace weather
} // namespace qorImpl
