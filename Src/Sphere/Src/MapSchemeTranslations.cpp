// The translated names of the map scheme resource: one language record of the translations
// section is chosen by its match with the requested language, and only its block is inflated.
#include <Platform/Compression/ZUncompressor.h>
#include <Platform/IO/MemStream.h>
#include <Platform/STL/unique_ptr.h>
#include <Sphere/MapSchemeData.h>

namespace mapcustomization {

namespace {

using TData = CMapSchemeResource::TData;

// The blocks come from the resource folder, which can be redirected: the inflated size is
// bounded. The built-in names of one language inflate to a few tens of kilobytes.
constexpr uint64 kMaxInflatedBlock = 16u << 20;

// One zero-terminated UTF-8 string of the block into target; past the block's end, an empty one.
void ReadString(pz::BinMem& block, pz::StringA& buffer, pz::StringW& target)
{
    buffer.Empty();
    static const char kNoTerminators[] = "";
    block.ReadUntil(buffer, kNoTerminators, nullptr);
    target.SetString(buffer.GetString());
    block.Skip(1);
}

} // namespace

TData::TTranslationsDecoder::TTranslationsDecoder(TData& data, const pz::TLanguageCode& language)
    : m_pData(&data), m_Requested(language)
{
}

bool TData::TTranslationsDecoder::begin(bool& skip)
{
    skip = false;
    m_Language.Empty();
    m_Block = pz::StructInfoDecoder();
    return true;
}

bool TData::TTranslationsDecoder::map(pz::StructDecoder& decoder)
{
    return decoder.add(1, m_Language) && decoder.add(2, m_Block) && decoder.add(3, m_LengthHint);
}

bool TData::TTranslationsDecoder::end()
{
    const int32 score =
        m_Requested.MatchCostISO(pz::TLanguageCode(m_Language.GetString(), pz::TLanguageCode::eNormalizeResource));
    // Strictly greater: among equal scores the earliest record stays chosen.
    if (score > m_BestScore) {
        m_BestScore = score;
        m_ChosenOffset = m_Block.m_offset;
        m_ChosenSize = m_Block.m_size;
    }
    return true;
}

bool TData::TTranslationsDecoder::Choose()
{
    const pz::shared_ptr<pz::BinFile>& file = m_pData->m_file;
    const pz::StructInfoDecoder& section = m_pData->m_Translations;
    if (!file || section.m_offset == 0 || section.m_size == 0)
        return false;
    pz::shared_ptr<pz::StructDecoder> decoder = pz::StructDecoder::createPtr(*this);
    if (!decoder)
        return false;
    // Icons and textures seek the same file from render and worker threads.
    pz::BinFile::TOpGuard guard(*file);
    return file->Seek(long(section.m_offset), pz::Stream::eSeekStart) &&
           decoder->decode_all(*file, section.m_size) == pz::eDone && m_ChosenSize != 0;
}

bool TData::TTranslationsDecoder::Load()
{
    const pz::shared_ptr<pz::BinFile>& file = m_pData->m_file;
    if (!file || m_ChosenSize == 0)
        return false;
    // Sized once for the longest string of the file, so that no string grows it.
    pz::StringA buffer;
    if (!buffer.SetLength(m_LengthHint))
        return false;
    // The offset and size were checked against the file when the record was decoded; the copy
    // tells whether the bytes are still there.
    pz::BinMem packed;
    {
        pz::BinFile::TOpGuard guard(*file);
        if (!packed.CopyFrom(*file, static_cast<unsigned long>(m_ChosenOffset), 0, m_ChosenSize))
            return false;
    }
    if (!packed.SeekStart())
        return false;
    pz::BinMem block;
    pz::ZUncompressor inflater;
    if (!inflater.Init(false) || !inflater.Uncompress(packed.GetBuffer(), m_ChosenSize, block, kMaxInflatedBlock) ||
        !block.SeekStart())
        return false;
    for (TScheme& scheme : m_pData->m_Schemes)
        ReadString(block, buffer, scheme.m_Name);
    for (TPoiCategory& category : m_pData->m_PoiCategories) {
        ReadString(block, buffer, category.m_Name);
        ReadString(block, buffer, category.m_Synonym);
        for (TPoiSubcategory& sub : category.m_Subcategories) {
            ReadString(block, buffer, sub.m_Name);
            ReadString(block, buffer, sub.m_Synonym);
        }
    }
    for (TGenericCategory& category : m_pData->m_GenericCategories) {
        ReadString(block, buffer, category.m_Name);
        ReadString(block, buffer, category.m_Synonym);
    }
    return true;
}

} // namespace mapcustomization
