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

    struct TLabelInfo {
        uint32 m_Id = 0;
        uint32 m_IconRef = kNoReference;
        float m_IconSize = 0.0f; // millimetres
        uint32 m_TextColor = 0;
        uint32 m_TextOuterColor = 0;
        float m_TextSize = 0.0f; // millimetres
    };

    // Chain infos and symbol infos alike.
    struct TChainInfo {
        uint32 m_Id = 0;
        uint32 m_IconRef = kNoReference;
    };

    // Multipliers of the red, green and blue channels of road colours.
    struct TLinkInfo {
        float m_TunnelFactorSet = 1.0f;
        float m_BridgeFactorSet = 1.0f;
        float m_TunnelFactorClear = 1.0f;
        float m_BridgeFactorClear = 1.0f;
    };

    struct TTextureInfo {
        pz::StringA m_Id;
        uint32 m_ImageRef = kNoReference;
    };

    struct TScheme {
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

    struct TPoiSubcategory {
        uint32 m_Id = 0; // absent reads as 0, unlike a generic category's 0xFFFFFFFF
        pz::StringW m_Name;
        pz::StringW m_Synonym;
    };

    struct TPoiCategory : TPoiSubcategory {
        pz::vector<TPoiSubcategory> m_Subcategories; // file order
    };

    struct TGenericCategory {
        uint32 m_Id = kNoReference;
        pz::StringW m_Name;
        pz::StringW m_Synonym;
        uint32 m_IconRef = kNoReference;
        pz::vector<unsigned short> m_MapPoiCategoryIds; // file order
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
        // Inflates the chosen block and assigns its strings in file order; false when the block
        // cannot be read or inflated. A block that ends early leaves the remaining names empty.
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
