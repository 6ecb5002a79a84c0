// Loading of the map scheme resource file: the file id, the structure part through the struct
// codec, then references made absolute and keyed lists sorted once, so lookups can bisect.
#include <Platform/IO/Log.h>
#include <Platform/STL/stl_algo.h>
#include <Platform/STL/unique_ptr.h>
#include <Platform/Utils/Platform.h>
#include <Sphere/MapSchemeData.h>

#include <cstring>

namespace mapcustomization {

namespace {

using TData = CMapSchemeResource::TData;
using pz::StructDecoder;

// Twelve characters and the terminator: kFileIdSize counts the characters alone, as the file
// stores the id without a zero after it.
const char kFileId[] = "xq_mapscheme";
constexpr unsigned kFileIdSize = 12;

using TLabels = pz::vector<TData::TLabelInfo>;
using TChains = pz::vector<TData::TChainInfo>;

// The add calls name the place a numbered field goes to. The && chain stops at the first
// registration that fails and hands that failure to the caller.
bool MapIcon(StructDecoder& d, TData::TLabelInfo& label)
{
    return d.add(1, label.m_IconRef) && d.add(2, label.m_IconSize);
}

bool MapText(StructDecoder& d, TData::TLabelInfo& label)
{
    return d.add(1, label.m_TextColor) && d.add(2, label.m_TextOuterColor) && d.add(3, label.m_TextSize);
}

// The default form has no id: icon and text sub-records fill the same label info.
bool MapDefaultLabel(StructDecoder& d, TData::TLabelInfo& label)
{
    return d.add_struct<TData::TLabelInfo>(1, label, &MapIcon) && d.add_struct<TData::TLabelInfo>(2, label, &MapText);
}

// A list element carries its own id as field 1, so icon and text move to 2 and 3, one up from the
// default form. Both sub-records write into the element itself.
bool MapListLabel(StructDecoder& d, TLabels::iterator label)
{
    return d.add(1, label->m_Id) && d.add_struct<TData::TLabelInfo>(2, *label, &MapIcon) &&
           d.add_struct<TData::TLabelInfo>(3, *label, &MapText);
}

// Serves both the chain and the symbol list of a scheme, whose records have the same form.
bool MapChain(StructDecoder& d, TChains::iterator chain)
{
    return d.add(1, chain->m_Id) && d.add(2, chain->m_IconRef);
}

bool MapLink(StructDecoder& d, TData::TLinkInfo& link)
{
    return d.add(1, link.m_TunnelFactorSet) && d.add(2, link.m_BridgeFactorSet) && d.add(3, link.m_TunnelFactorClear) &&
           d.add(4, link.m_BridgeFactorClear);
}

bool MapSubcategory(StructDecoder& d, pz::vector<TData::TPoiSubcategory>::iterator sub)
{
    return d.add(1, sub->m_Id);
}

// Registers the id and the subcategories but no name: the names are filled by SelectLanguage.
bool MapPoiCategory(StructDecoder& d, pz::vector<TData::TPoiCategory>::iterator category)
{
    return d.add(1, category->m_Id) && d.add_struct_array(3, category->m_Subcategories, &MapSubcategory);
}

bool MapGenericCategory(StructDecoder& d, pz::vector<TData::TGenericCategory>::iterator category)
{
    return d.add(1, category->m_IconRef) && d.add_array(3, category->m_MapPoiCategoryIds) &&
           d.add(5, category->m_Id);
}

bool MapTexture(StructDecoder& d, pz::vector<TData::TTextureInfo>::iterator texture)
{
    return d.add(1, texture->m_Id) && d.add(2, texture->m_ImageRef);
}

// Turns an offset within the blob section into one within the file: with base 1000, a stored 24
// becomes 1024. The no-reference mark has to stay as it is, since the icon code compares against
// it to tell that there is no icon.
void Rebase(uint32& reference, uint32 base)
{
    if (reference != TData::kNoReference)
        reference += base; // modulo 2^32, as the offsets are stored
}

template <class C> void SortById(C& items)
{
    using T = typename C::value_type;
    pz::hsort(items.begin(), items.end(), [](const T& a, const T& b) { return a.m_Id < b.m_Id; });
}

// __LINE__ here is the helper's own, so the caller passes its name to show where the load failed.
void LogLoadError(const char* function)
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
        .LogA("<%s><%s> Error loading map scheme resource", "DBTools", function);
}

} // namespace

// Accepts the first group only: the counter is 1 on the first call and higher on any later one,
// which returns false.
bool TData::TDecoder::begin(bool& skip)
{
    skip = false;
    return ++m_nGroups == 1;
}

// Binds the top-level field numbers to the lists of the data object. The lambdas capture the data
// pointer by value, so they do not depend on this function's locals when they run during decoding.
bool TData::TDecoder::map(StructDecoder& decoder)
{
    TData* data = m_pData;
    // A new list element starts from its scheme's default as decoded so far; the scheme being
    // decoded is the last one of the list.
    const pz::function<bool, TLabels::iterator, bool&> copyDefCity = [data](TLabels::iterator label, bool& skip) {
        // The whole default label is copied before the element's own fields are read, so a field
        // the element omits keeps the default. With a default icon size of 20, an element giving
        // only an id and a text color ends with size 20.
        skip = false;
        *label = data->m_Schemes.back().m_DefCityLabelInfo;
        return true;
    };
    const pz::function<bool, TLabels::iterator, bool&> copyDefPoi = [data](TLabels::iterator label, bool& skip) {
        skip = false;
        *label = data->m_Schemes.back().m_DefPoiLabelInfo;
        return true;
    };
    const pz::function<bool, StructDecoder&, pz::vector<TScheme>::iterator> mapScheme =
        [copyDefCity, copyDefPoi](StructDecoder& d, pz::vector<TScheme>::iterator scheme) {
            // City and POI defaults (3 and 5) are numbered ahead of the lists that copy them (4
            // and 6). A default decoded after its list would not reach the elements already made.
            return d.add(1, scheme->m_Id) && d.add_struct<TLabelInfo>(3, scheme->m_DefCityLabelInfo, &MapDefaultLabel) &&
                   d.add_struct_array(4, scheme->m_CityLabelInfos, &MapListLabel, nullptr, copyDefCity) &&
                   d.add_struct<TLabelInfo>(5, scheme->m_DefPoiLabelInfo, &MapDefaultLabel) &&
                   d.add_struct_array(6, scheme->m_PoiLabelInfos, &MapListLabel, nullptr, copyDefPoi) &&
                   d.add_struct_array(7, scheme->m_ChainInfos, &MapChain) &&
                   d.add_struct_array(8, scheme->m_SymbolInfos, &MapChain) &&
                   d.add_struct<TLinkInfo>(10, scheme->m_LinkInfo, &MapLink);
        };
    // A registration that cannot be allocated leaves its field unknown, and so skipped.
    decoder.add_struct_array(1, data->m_Schemes, mapScheme);
    decoder.add_struct_array(2, data->m_PoiCategories, &MapPoiCategory);
    decoder.add_struct_array(3, data->m_GenericCategories, &MapGenericCategory);
    decoder.add_struct_array(4, data->m_Textures, &MapTexture);
    // Kept in the data, as language selection and clones need the translations after loading.
    decoder.add(5, data->m_Translations);
    // Held by the decoder alone: end() needs the section's offset once, to make the references
    // absolute.
    decoder.add(6, m_Blobs);
    return true;
}

// Completes the decoded data. References are rebased here and not while records are read, because
// the blob section's offset may come after the records that point into it.
bool TData::TDecoder::end()
{
    TData& data = *m_pData;
    // A resource without a scheme is refused; empty category or texture lists are accepted.
    if (data.m_Schemes.empty())
        return false;
    const uint32 base = uint32(uint64(m_Blobs.m_offset));
    for (TScheme& scheme : data.m_Schemes) {
        Rebase(scheme.m_DefPoiLabelInfo.m_IconRef, base);
        Rebase(scheme.m_DefCityLabelInfo.m_IconRef, base);
        for (TLabelInfo& label : scheme.m_PoiLabelInfos)
            Rebase(label.m_IconRef, base);
        for (TLabelInfo& label : scheme.m_CityLabelInfos)
            Rebase(label.m_IconRef, base);
        for (TChainInfo& chain : scheme.m_ChainInfos)
            Rebase(chain.m_IconRef, base);
        for (TChainInfo& symbol : scheme.m_SymbolInfos)
            Rebase(symbol.m_IconRef, base);
        // Rebasing changes no id, so the sort may follow it. The lists must not be reordered
        // afterwards, or a bisecting lookup would miss entries.
        SortById(scheme.m_PoiLabelInfos);
        SortById(scheme.m_CityLabelInfos);
        SortById(scheme.m_ChainInfos);
        SortById(scheme.m_SymbolInfos);
    }
    for (TGenericCategory& category : data.m_GenericCategories)
        Rebase(category.m_IconRef, base);
    for (TTextureInfo& texture : data.m_Textures) {
        // An icon may be absent, but a texture must have its image: one without fails the whole
        // load. The test also has to precede the plain addition below, which would turn the mark
        // into an ordinary offset.
        if (texture.m_ImageRef == kNoReference)
            return false;
        texture.m_ImageRef += base;
    }
    // Texture ids are strings, ordered by strcmp: byte by byte and case-sensitive, so "B" comes
    // before "a". A lookup must compare the same way.
    pz::hsort(data.m_Textures.begin(), data.m_Textures.end(), [](const TTextureInfo& a, const TTextureInfo& b) {
        return std::strcmp(a.m_Id.GetString(), b.m_Id.GetString()) < 0;
    });
    return true;
}

// Returns true only when the file opened, its id matched and decoding finished. A null path takes
// the failure route too: it is logged and leaves no data.
bool CMapSchemeResource::Init(const char16_t* path)
{
    // The previous data (and its open file) goes first: a failed load leaves no data at all.
    m_pData.reset();
    pz::shared_ptr<TData> data = pz::make_shared<TData>();
    bool loaded = false;
    if (data && path) {
        m_pData = data;
        TData::TDecoder reader(*data);
        // Declared after the reader it is created from, so it is destroyed before it.
        pz::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(reader));
        data->m_file = pz::make_shared<pz::BinFile>();
        char id[kFileIdSize];
        // The order matters: reading the id moves the file position past its 12 bytes, to where
        // the structure part starts. The id buffer has no terminator, hence memcmp with an
        // explicit size. The file stays open in the data, as icons and textures are read from it
        // on demand.
        if (decoder && data->m_file && data->m_file->Open(path, pz::BinFile::eRead) &&
            data->m_file->Read(id, kFileIdSize) == kFileIdSize && std::memcmp(id, kFileId, kFileIdSize) == 0)
            loaded = decoder->decode_all(*data->m_file) == pz::eDone;
    }
    // Whatever was decoded before the failure is dropped along with the open file, so no
    // half-filled lists remain.
    if (!loaded) {
        LogLoadError(PZ_FUNC_NAME);
        m_pData.reset();
    }
    return loaded;
}

} // namespace mapcustomization
