#pragma once
// The in-memory content of one map scheme resource file: the structure part decoded at load time
// (schemes, POI categories, generic categories, textures), the position of the translations
// section, and the open file from which icons, images and translations are read on demand.
//
//   "xq_mapscheme" | 03 | 1: scheme ... | 2: POI category ... | 3: generic category ... |
//                         4: texture ... | 5: translations | 6: blobs | 04
//
// Every icon and image reference of a loaded TData is an absolute offset in m_file, or
// kNoReference. The keyed lists of a scheme are sorted by id, the textures by id byte order.
#include <Platform/Graphics/Icon.h>
#include <Platform/IO/BinFile.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Serialization/NestedDecoders.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Strings/DString.h>
#include <Platform/Strings/LanguageCode.h>
#include <Sphere/MapSchemeResource.h>

namespace mapcustomization {

struct CMapSchemeResource::TData : public pzAlloc {
    // A blob reference that points at nothing.
    static constexpr uint32 kNoReference = 0xFFFFFFFFu;

    struct TLabelInfo : public virtual CLabelInfo {
        uint32 GetId() const override { return m_Id; }
        pz::Icon GetIcon() const override;
        float GetIconSize() const override { return m_IconSize; }
        bool HasIcon() const override { return m_IconRef != kNoReference; }
        uint32 GetTextColor() const override { return m_TextColor; }
        uint32 GetTextOuterColor() const override { return m_TextOuterColor; }
        float GetTextSize() const override { return m_TextSize; }

        uint32 m_Id = 0;
        uint32 m_IconRef = kNoReference;
        float m_IconSize = 0.0f; // millimetres
        uint32 m_TextColor = 0;
        uint32 m_TextOuterColor = 0;
        float m_TextSize = 0.0f; // millimetres
    };

    // Chain infos and symbol infos alike.
    struct TChainInfo : public CChainInfo {
        uint32 GetId() const override { return m_Id; }
        pz::Icon GetIcon() const override;
        bool HasIcon() const override { return m_IconRef != kNoReference; }

        uint32 m_Id = 0;
        uint32 m_IconRef = kNoReference;
    };

    // Multipliers of the red, green and blue channels of road colours.
    struct TLinkInfo : public CLinkInfo {
        float GetTunnelDarkenFactor(bool flag) const override { return flag ? m_TunnelFactorSet : m_TunnelFactorClear; }
        float GetBridgeDarkenFactor(bool flag) const override { return flag ? m_BridgeFactorSet : m_BridgeFactorClear; }

        float m_TunnelFactorSet = 1.0f;
        float m_BridgeFactorSet = 1.0f;
        float m_TunnelFactorClear = 1.0f;
        float m_BridgeFactorClear = 1.0f;
    };

    struct TTextureInfo : public CTexture {
        const pz::StringA& GetId() const override { return m_Id; }
        bool GetImage(pz::Offscreen& image, unsigned size) const override;

        pz::StringA m_Id;
        uint32 m_ImageRef = kNoReference;
    };

    struct TScheme : public CScheme {
        const pz::StringA& GetId() const override { return m_Id; }
        const pz::StringW& GetName() const override { return m_Name; }
        const CLabelInfo& GetPoiLabelInfo(unsigned id) const override;
        const CLabelInfo& GetCityLabelInfo(unsigned id) const override;
        const CChainInfo& GetChainInfo(unsigned id) const override;
        const CChainInfo& GetSymbolInfo(unsigned id) const override;
        const CLinkInfo& GetLinkInfo() const override { return m_LinkInfo; }
        const CLabelInfo& GetDefPoiLabelInfo() const override { return m_DefPoiLabelInfo; }
        const CLabelInfo& GetDefCityLabelInfo() const override { return m_DefCityLabelInfo; }

        pz::StringA m_Id;
        pz::StringW m_Name; // from the translations
        pz::vector<TLabelInfo> m_PoiLabelInfos;
        pz::vector<TLabelInfo> m_CityLabelInfos;
        pz::vector<TChainInfo> m_ChainInfos;
        pz::vector<TChainInfo> m_SymbolInfos;
        TLinkInfo m_LinkInfo;
        TLabelInfo m_DefPoiLabelInfo;
        TLabelInfo m_DefCityLabelInfo;
        TChainInfo m_DefChainInfo;  // never stored in the file
        TChainInfo m_DefSymbolInfo; // never stored in the file
    };

    struct TCategory : public virtual CCategory {
        const pz::StringW& GetName() const override { return m_Name; }
        const pz::StringW& GetSynonym() const override { return m_Synonym; }

        uint32 m_Id = kNoReference; // a generic category's id
        pz::StringW m_Name;
        pz::StringW m_Synonym;
    };

    struct TPoiSubcategory : public TCategory, public virtual CPoiSubcategory {
        uint32 GetId() const override { return m_Id; }

        uint32 m_Id = 0; // absent reads as 0, unlike a generic category's 0xFFFFFFFF
    };

    struct TPoiCategory : public CPoiCategory, public TPoiSubcategory {
        uint32 GetSubcategoriesCount() const override { return uint32(m_Subcategories.size()); }
        const CPoiSubcategory& GetSubcategory(unsigned index) const override { return m_Subcategories[index]; }

        pz::vector<TPoiSubcategory> m_Subcategories; // file order
    };

    struct TGenericCategory : public TCategory, public CGenericPoiCategory {
        uint32 GetId() const override { return m_Id; }
        pz::Icon GetIcon() const override;
        uint32 GetMapPoiCategoriesCount() const override { return uint32(m_MapPoiCategoryIds.size()); }
        unsigned short GetMapPoiCategoryId(unsigned index) const override { return m_MapPoiCategoryIds[index]; }

        uint32 m_IconRef = kNoReference;
        pz::vector<unsigned short> m_MapPoiCategoryIds; // file order
    };

    // Reads one icon blob from the open file each time the icon asks for its bytes; keeps the
    // file open after the resource object is gone.
    class TIconBlobDataSource : public pz::IconBlobDataSource {
    public:
        // Reports "m_file" when file is empty; such a source yields no data.
        TIconBlobDataSource(uint32 uid, const pz::shared_ptr<pz::BinFile>& file);
        uint8 DoGetIconBlobDataSourceType() const override { return kIconSourceType; }
        uint32 DoGetIconBlobDataUid() const override { return m_Uid; }
        // The blob typed as vector graphics; empty without one or when it cannot be read whole.
        pz::shared_ptr<pz::BlobData> DoIconGetBlobData() const override;

        // Keeps map scheme icons apart from the engine's other icon sources.
        static constexpr uint8 kIconSourceType = 50;

    private:
        uint32 m_Uid;
        pz::shared_ptr<pz::BinFile> m_file;
    };

    // The decoder of the structure part; lives on the stack during Init.
    struct TDecoder {
        explicit TDecoder(TData& data) : m_pData(&data) {}
        // Only the first top-level group is taken: a file holds exactly one, and a second would
        // convert the references again.
        bool begin(bool& skip);
        bool map(pz::StructDecoder& decoder);
        // Rejects a file without scheme or with a texture without image; makes the references
        // absolute and sorts the keyed lists.
        bool end();

        pz::StructInfoDecoder m_Blobs; // the blob section: content start and length
        TData* m_pData;
        unsigned m_nGroups = 0;
    };

    // Chooses the language record of the translations section that serves the requested language
    // best and reads its strings into the names and synonyms; lives during one language selection.
    struct TTranslationsDecoder {
        TTranslationsDecoder(TData& data, const pz::TLanguageCode& language);
        bool begin(bool& skip);
        bool map(pz::StructDecoder& decoder);
        // Takes the record's block when it scores above every earlier one; always succeeds.
        bool end();
        // Runs the language records of the section through this decoder; false when the section
        // does not decode or no record scores above 0.
        bool Choose();
        // Sizes the scratch string to the length hint, inflates the chosen block and assigns its
        // strings in file order; false, with every name as it was, when the hint is beyond a
        // string's capacity or the block cannot be read or inflated (or inflates beyond 16 MiB).
        // A block that ends early leaves the remaining names empty.
        bool Load();

        TData* m_pData;
        pz::StringA m_Language;
        pz::TLanguageCode m_Requested;
        pz::StructInfoDecoder m_Block;
        int64 m_ChosenOffset = 0;
        uint32 m_ChosenSize = 0; // 0: none chosen
        int32 m_BestScore = 0;
        uint32 m_LengthHint = 0; // of the last record decoded
    };

    pz::vector<TScheme> m_Schemes;
    pz::vector<TPoiCategory> m_PoiCategories;
    pz::vector<TGenericCategory> m_GenericCategories;
    pz::StructInfoDecoder m_Translations;
    pz::vector<TTextureInfo> m_Textures;
    pz::shared_ptr<pz::BinFile> m_file;
};

} // namespace mapcustomization
