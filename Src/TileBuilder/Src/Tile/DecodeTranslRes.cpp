#include <TileBuilder/Tile/DecodeTranslRes.h>

#include <Platform/Serialization/NestedDecoders.h>
#include <Platform/Serialization/StructDecoder.h>

#include <cstring>

namespace tb {

namespace {

// Hands each whole text of a blob to text(bytes, count), from the start; a count cut short or
// beyond the blob's end stops the walk. Each count is outside input: it is checked against the
// bytes left before the caller allocates anything.
template <class F> void ForEachText(const unsigned char* bytes, unsigned long size, F&& text)
{
    unsigned long at = 0;
    while (size - at >= 4) {
        const uint32 count = uint32(bytes[at]) | uint32(bytes[at + 1]) << 8 | uint32(bytes[at + 2]) << 16 |
                             uint32(bytes[at + 3]) << 24;
        at += 4;
        if (count > size - at)
            return;
        text(reinterpret_cast<const char*>(bytes + at), count);
        at += count;
    }
}

} // namespace

TDecodeTranslRes::~TDecodeTranslRes() { Reset(); }

void TDecodeTranslRes::Reset()
{
    m_languageIso.Empty();
    m_currentIso.Empty();
    m_texts.Close();
    m_isoStreams.clear();
    m_placeholders.clear();
    m_translTexts.clear();
}

bool TDecodeTranslRes::begin(bool& skip)
{
    (void)skip;
    return true;
}

bool TDecodeTranslRes::map(pz::StructDecoder& decoder)
{
    return decoder.add_struct_array<pz::vector<TPlaceholder>>(1, m_placeholders, &TDecodeTranslRes::mapPlaceholder) &&
           decoder.add_struct_array<pz::vector<TIsoStream>>(2, m_isoStreams, &TDecodeTranslRes::mapIsoStream);
}

bool TDecodeTranslRes::mapPlaceholder(pz::StructDecoder& decoder, TPlaceholder* record)
{
    return decoder.add(1, record->m_name) && decoder.add(2, record->m_index);
}

bool TDecodeTranslRes::mapIsoStream(pz::StructDecoder& decoder, TIsoStream* record)
{
    return decoder.add(1, record->m_iso) && decoder.add(2, record->m_texts);
}

const TIsoStream* TDecodeTranslRes::FindIso(const char* iso, uint32 length) const
{
    for (const TIsoStream& record : m_isoStreams)
        if (record.m_iso.GetLength() == length && std::memcmp(record.m_iso.GetPtr(), iso, length) == 0)
            return &record;
    return nullptr;
}

void TDecodeTranslRes::Choose(const TIsoStream& record, const char* iso, uint32 length)
{
    m_currentIso.SetString(iso, length);
    m_texts = record.m_texts;
    m_isoStreams.clear();
    // An empty blob still chooses the language, with no texts.
    SetTranslTexts(m_currentIso);
}

bool TDecodeTranslRes::end()
{
    const uint32 length = m_languageIso.GetLength();
    if (length == 0)
        return true;
    // The request is copied: choosing destroys the records, and the codes may share nothing.
    const pz::StringA request = m_languageIso;
    if (const TIsoStream* exact = FindIso(request.GetPtr(), length)) {
        Choose(*exact, request.GetPtr(), length);
        return true;
    }
    if (length > 3) {
        if (const TIsoStream* language = FindIso(request.GetPtr(), 3)) {
            Choose(*language, request.GetPtr(), 3);
            return true;
        }
    }
    if (const TIsoStream* english = FindIso("eng", 3)) {
        Choose(*english, "eng", 3);
        return true;
    }
    return false;
}

bool TDecodeTranslRes::SetTranslTexts(const pz::StringA& iso)
{
    (void)iso;
    const unsigned char* bytes = m_texts.GetBuffer();
    const unsigned long size = static_cast<unsigned long>(m_texts.GetSize());
    if (size == 0)
        return false;
    // Counted first, so that the list is allocated once rather than grown (by 1,000 at a time
    // past 1,000 texts, moving every text each time); at most a quarter of the blob's size.
    size_t texts = 0;
    ForEachText(bytes, size, [&texts](const char*, uint32) { ++texts; });
    m_translTexts.reserve(m_translTexts.size() + texts);
    ForEachText(bytes, size, [this](const char* text, uint32 count) { m_translTexts.emplace_back(text, count); });
    return true;
}

const pz::StringA& TDecodeTranslRes::ReplaceTranslHolder(const pz::StringA& text, const pz::StringA& prefix) const
{
    if (!prefix.IsEmpty() && text.Find(prefix.GetPtr()) != 0)
        return text;
    const uint32 length = text.GetLength();
    for (const TPlaceholder& placeholder : m_placeholders) {
        if (placeholder.m_name.GetLength() != length || std::memcmp(placeholder.m_name.GetPtr(), text.GetPtr(), length))
            continue;
        return placeholder.m_index < m_translTexts.size() ? m_translTexts[size_t(placeholder.m_index)] : text;
    }
    return text;
}

} // namespace tb
