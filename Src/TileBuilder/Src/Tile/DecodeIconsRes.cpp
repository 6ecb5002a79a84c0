/*
 * Collects icon records into m_icons under a cap on the image bytes they carry. The struct decoder
 * fills m_staged through map; end checks it against m_contentBound, which the caller sets before
 * decoding, and appends a copy. SortById then reorders the list by swapping icons in place.
 */
#include <TileBuilder/Tile/DecodeIconsRes.h>

#include <Platform/STL/stl_algo.h>
#include <Platform/Serialization/RepeatedFieldDecoder.h>
#include <Platform/Serialization/StructDecoder.h>

#include <new>
#include <utility>

namespace {

// BinMem has no move assignment: a block changes hands by moving it into a freshly built stream.
void SwapBlocks(pz::BinMem& a, pz::BinMem& b) noexcept
{
    pz::BinMem held(std::move(a));
    a.~BinMem();
    ::new (static_cast<void*>(&a)) pz::BinMem(std::move(b));
    b.~BinMem();
    ::new (static_cast<void*>(&b)) pz::BinMem(std::move(held));
}

} // namespace

// The heap sort swaps icons: they trade their content blocks instead of copying the image bytes.
template <>
void pz::swap(tb::TDecodeIconsRes::TLayerTileIcon& a, tb::TDecodeIconsRes::TLayerTileIcon& b)
{
    // Each field of the icon has to be swapped here: one left out would stay behind during the
    // sort and end up beside another icon's id.
    std::swap(a.m_id, b.m_id);
    std::swap(a.m_length0, b.m_length0);
    std::swap(a.m_offset0, b.m_offset0);
    pz::swap(a.m_sizeText, b.m_sizeText);
    SwapBlocks(a.m_content, b.m_content);
    std::swap(a.m_length1, b.m_length1);
    std::swap(a.m_offset1, b.m_offset1);
}

namespace tb {

void TDecodeIconsRes::Reset()
{
    m_staged = TLayerTileIcon();
    m_icons.clear();
    m_imageBlob.reset();
    m_contentBytes = 0;
}

void TDecodeIconsRes::SortById() { pz::hsort(m_icons.begin(), m_icons.end(), &TLayerTileIcon::SortById); }

bool TDecodeIconsRes::map(pz::StructDecoder& decoder)
{
    return decoder.add(1, m_staged.m_id) && decoder.add(2, m_staged.m_sizeText) && decoder.add(3, m_staged.m_content) &&
           decoder.add(4, m_staged.m_length0) && decoder.add(5, m_staged.m_offset0) &&
           decoder.add(6, m_staged.m_length1) && decoder.add(7, m_staged.m_offset1);
}

bool TDecodeIconsRes::end()
{
    const uint64 content = static_cast<uint64>(m_staged.m_content.GetSize());
    // Written as a subtraction so that no sum can wrap: with a bound of 100 and 70 bytes taken, 30
    // more pass and 31 do not.
    if (content > m_contentBound || m_contentBytes > m_contentBound - content)
        return false;
    const size_t before = m_icons.size();
    m_icons.push_back(m_staged);
    // A list that did not grow, or content that was copied short, counts as a failure.
    if (m_icons.size() != before + 1 || static_cast<uint64>(m_icons.back().m_content.GetSize()) != content)
        return false;
    m_contentBytes += content;
    return true;
}

} // namespace tb
