#pragma once
// The "ires" body: from info version 1.1 a shared image blob first, then one grouped record per
// icon; each icon names its two slices of the blob.
//
//   [u64 n (little-endian) | n blob bytes]  03 | 08 id | 12 size "WxH" | 1A content | 20 length0
//                                             | 28 offset0 | 30 length1 | 38 offset1 | 04  ...
//
// The staged icon is not cleared between records: a field a record leaves out keeps the value of
// the record before it.
#include <Platform/IO/MemStream.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

namespace pz {
class StructDecoder;
}

namespace tb {

// The slice of an icon's image in the blob.
enum EIconType : int32 { eIconType0 = 0, eIconType1 = 1 };

class TDecodeIconsRes {
public:
    struct TLayerTileIcon {
        uint32 m_id = 0;
        uint32 m_length0 = 0;
        uint64 m_offset0 = 0;
        pz::StringA m_sizeText; // "<width>x<height>"
        pz::BinMem m_content;   // inline image bytes
        uint32 m_length1 = 0;
        uint64 m_offset1 = 0;

        static bool SortById(const TLayerTileIcon& a, const TLayerTileIcon& b) { return a.m_id < b.m_id; }
    };

    TDecodeIconsRes() = default;

    // Clears the staged icon, empties the list and releases the blob.
    void Reset();
    // Orders the list by ascending id; equal ids in no particular order.
    void SortById();

    bool begin(bool& skip)
    {
        (void)skip;
        return true;
    }
    bool map(pz::StructDecoder& decoder);
    // Appends a copy of the staged icon; false when it cannot be stored or when the content held
    // would pass m_contentBound.
    bool end();

    TLayerTileIcon m_staged;
    pz::vector<TLayerTileIcon> m_icons;
    pz::shared_ptr<pz::BinMem> m_imageBlob; // empty below version 1.1
    // The carry-over lets two-byte records repeat a large content: the total held is bounded so a
    // small body cannot ask for memory out of all proportion to it.
    uint64 m_contentBytes = 0; // content bytes held in m_icons
    uint64 m_contentBound = 0; // set by the caller before each body
};

} // namespace tb
