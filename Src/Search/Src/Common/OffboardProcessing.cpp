// The online search reply, decoded as its chunks arrive into the location engine's results.
#include <Engine/Searching/SearchDecoder.h>
#include <Search/LocationEngine.h>

#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/NestedDecoders.h>

namespace {

// A vector or deque growth that could not get memory: the container's flag is cleared and the
// reply fails.
template <class C> bool GrowthFailed(C& items)
{
    if (!items.is_alloc_failed())
        return false;
    items.get_allocator().set_alloc_failed(false);
    return true;
}

// Whether the part counts end exactly on the points to come: ends that overflow or reach past the
// points would hand readers points that do not exist, ends that stop short of them would shift a
// later contour's parts onto this one's leftovers.
bool PartsEndOnPoints(const pz::vector<uint32>& counts, uint64 firstPoint, uint64 lastPoint)
{
    // The sum runs in 64 bits and is checked after each step, so 32-bit counts cannot wrap it.
    // With firstPoint 4 and lastPoint 9, counts 3 and 2 give 7 and then 9 and pass, while 3 and 1
    // stop at 8 and fail.
    uint64 end = firstPoint;
    for (const uint32 count : counts) {
        end += count;
        if (end > lastPoint)
            return false;
    }
    return end == lastPoint;
}

} // namespace

// Adds parts and points behind those already in the contour, or returns false with the old content
// kept. With one part and 4 points present, counts 2 and 1, x 10, 5, -3 and y 20, 0, 1 add part
// ends 6 and 7 and points (10,20), (15,20) and (12,21): the first pair is absolute, later ones are
// differences.
bool AppendContour(TContour& contour, const pz::vector<uint32>& counts, const pz::vector<int>& x,
                   const pz::vector<int>& y)
{
    const size_t firstPart = contour.m_Parts.size();
    const size_t firstPoint = contour.m_Points.size();
    const uint64 lastPoint = firstPoint + x.size();
    // Checked before anything is resized: the loop below indexes y by the length of x, and the
    // part ends are stored without a further test.
    if (x.size() != y.size() || !PartsEndOnPoints(counts, firstPoint, lastPoint))
        return false;
    contour.m_Parts.resize(firstPart + counts.size());
    contour.m_Points.resize(static_cast<size_t>(lastPoint));
    // The single bar makes both calls run, so that both failure flags are cleared; a short circuit
    // would leave the second one set.
    if (GrowthFailed(contour.m_Parts) | GrowthFailed(contour.m_Points)) {
        contour.m_Parts.resize(firstPart);
        contour.m_Points.resize(firstPoint);
        return false;
    }
    uint64 end = firstPoint;
    for (size_t k = 0; k < counts.size(); ++k) {
        end += counts[k];
        contour.m_Parts[firstPart + k] = static_cast<uint32>(end);
    }
    // Unsigned sums: the coordinates wrap in 32 bits as the sender's differences do.
    uint32 px = 0;
    uint32 py = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        px = i == 0 ? static_cast<uint32>(x[i]) : px + static_cast<uint32>(x[i]);
        py = i == 0 ? static_cast<uint32>(y[i]) : py + static_cast<uint32>(y[i]);
        contour.m_Points[firstPoint + i] = pz::Vec2<int>(static_cast<int>(px), static_cast<int>(py));
    }
    return true;
}

// ---- TSearchDecoder -----------------------------------------------------------------------------

bool TSearchDecoder::begin(bool&)
{
    // Items are decoded against the one before them, and the first is known by its place at the
    // front of this deque, so results of an earlier reply have to go first.
    m_pResults->clear();
    if (!m_MapPoi) {
        m_MapPoi = pz::make_binder(*this, &TSearchDecoder::mapPoi);
        m_MapContour = pz::make_binder(*this, &TSearchDecoder::mapContour);
        m_EndPoi = pz::make_binder(*this, &TSearchDecoder::endPoi);
        m_EndContour = pz::make_binder(*this, &TSearchDecoder::endContour);
    }
    // A binding that could not get memory would leave the items and the contour unread, the
    // reply taken as decoded.
    return m_MapPoi && m_MapContour && m_EndPoi && m_EndContour;
}

bool TSearchDecoder::map(pz::StructDecoder& d)
{
    return d.add(1, pz::StructDecoder::PCastVal<uint32, TAlgErrors>(*m_pError)) && d.add(2, *m_pHint) &&
           d.add_struct_array(4, *m_pResults, m_MapPoi, m_EndPoi) &&
           d.add_struct<TContour>(5, *m_pContour, m_MapContour, m_EndContour);
}

bool TSearchDecoder::StartAfter(TLocationData& item, const TLocationData& previous)
{
    // The copy lets fields that the reply leaves out keep the previous item's values. Cleared
    // below is what must not carry over by itself: an empty name is the sign by which endPoi takes
    // the previous name, and the bounding box and contour ids come back there when the
    // same-geometry flag is set.
    item = previous;
    if (GrowthFailed(item.m_contourIds) || GrowthFailed(item.m_attributes))
        return false;
    item.m_Name.Empty();
    item.m_encyclopaediaText.Empty();
    item.m_nativeName.Empty();
    item.m_englishName.Empty();
    item.m_boundingBox = pz::Envelope<int>();
    item.m_contourIds.clear();
    item.m_attributeCount = 0;
    item.m_attributes.clear();
    item.m_entranceOffset[0] = item.m_entranceOffset[1] = 0;
    // The position arrives as a difference that endPoi adds to the previous one, so 0 means the
    // same place.
    item.m_Pos = pz::Vec2<int>(0, 0);
    return true;
}

bool TSearchDecoder::mapPoi(pz::StructDecoder& d, pz::deque<TLocationData>::iterator item)
{
    TLocationData& r = *item;
    // These members carry values from here to endPoi, so leftovers of the previous item must not
    // remain for an item that omits them.
    m_nImportance = 0;
    m_bSameGeometry = false;
    m_AttributeKeys.clear();
    m_AttributeTexts.clear();
    if (item == m_pResults->begin()) {
        r.Reset();
    } else {
        if (!StartAfter(r, *(item - 1)))
            return false;
    }
    using Side = pz::StructDecoder::PCastVal<uint8, DBReader::ePRLocStreetSide>;
    return d.add(1, r.m_Pos.x) && d.add(2, r.m_Pos.y) && d.add(3, r.m_mapDataId) && d.add(4, r.m_Name) &&
           d.add(5, r.m_kind) && d.add(6, r.m_objectType) && d.add(7, r.m_subcategory) && d.add(9, r.m_distance) &&
           d.add(10, r.m_importance) && d.add(11, r.m_mapCode) && d.add(12, Side(r.m_streetSide)) &&
           d.add(13, r.m_providerId) && d.add(14, r.m_iconId) && d.add(15, r.m_mapVersion) &&
           d.add(16, m_bSameGeometry) && d.add(17, r.m_boundingBox.left) && d.add(18, r.m_boundingBox.right) &&
           d.add(19, r.m_boundingBox.bottom) && d.add(20, r.m_boundingBox.top) && d.add_array(21, r.m_contourIds) &&
           d.add(22, r.m_auxBoundingBox.left) && d.add(23, r.m_auxBoundingBox.right) &&
           d.add(24, r.m_auxBoundingBox.bottom) && d.add(25, r.m_auxBoundingBox.top) &&
           d.add(26, r.m_encyclopaediaText) && d.add(27, r.m_nativeName) && d.add(28, r.m_englishName) &&
           d.add(29, r.m_entranceOffset[0]) && d.add(30, r.m_entranceOffset[1]) && d.add(31, m_nImportance) &&
           d.add(32, r.m_attributeCount) && d.add_array(33, m_AttributeKeys) && d.add_array(34, m_AttributeTexts);
}

bool TSearchDecoder::endPoi(pz::deque<TLocationData>::iterator item)
{
    TLocationData& r = *item;
    if (item != m_pResults->begin()) {
        const TLocationData& p = *(item - 1);
        // Added as unsigned, since signed overflow is undefined: a previous x of 1000 and a
        // received -30 give 970.
        r.m_Pos.x = static_cast<int>(static_cast<uint32>(r.m_Pos.x) + static_cast<uint32>(p.m_Pos.x));
        r.m_Pos.y = static_cast<int>(static_cast<uint32>(r.m_Pos.y) + static_cast<uint32>(p.m_Pos.y));
        // Replaces whatever field 15 brought, so a whole reply carries the version of its first
        // item.
        r.m_mapVersion = p.m_mapVersion;
        if (r.m_Name.IsEmpty())
            r.m_Name = p.m_Name;
        if (m_bSameGeometry) {
            r.m_boundingBox = p.m_boundingBox;
            r.m_auxBoundingBox = p.m_auxBoundingBox;
            r.m_contourIds = p.m_contourIds;
            if (GrowthFailed(r.m_contourIds))
                return false;
        }
    }
    // Importance is sent in hundredths: 250 becomes 2.5.
    r.m_importanceFactor = m_nImportance / 100.0;
    // The shortest of the announced count and the two lists decides: a count of 3 with 2 keys and
    // 5 texts gives 2 pairs.
    for (size_t i = 0; i < r.m_attributeCount && i < m_AttributeKeys.size() && i < m_AttributeTexts.size(); ++i) {
        r.m_attributes.push_back(pz::pair<uint32, pz::StringW>(m_AttributeKeys[i], m_AttributeTexts[i]));
        if (GrowthFailed(r.m_attributes))
            return false;
    }
    m_AttributeKeys.clear();
    m_AttributeTexts.clear();
    return true;
}

bool TSearchDecoder::mapContour(pz::StructDecoder& d, TContour& contour)
{
    // The contour is emptied here, so AppendContour starts from point 0 at the end and the reply's
    // contour replaces the old one.
    contour.m_Parts.clear();
    contour.m_Points.clear();
    m_PartCounts.clear();
    m_X.clear();
    m_Y.clear();
    return d.add_array(1, m_PartCounts) && d.add_array(2, m_X) && d.add_array(3, m_Y);
}

bool TSearchDecoder::endContour(TContour& contour) { return AppendContour(contour, m_PartCounts, m_X, m_Y); }

// ---- CLocationEngine's online reply ------------------------------------------------------------------

pz::StructDecoder* CLocationEngine::CreateSearchDecoder(pz::deque<TLocationData>& results, TContour& contour,
                                                        TAlgErrors& error, TAlgHints& hint)
{
    // The record keeps pointers to the caller's objects, so these have to stay in place while
    // chunks are decoded. Null comes back when there is no memory for the record.
    const pz::shared_ptr<TSearchDecoder> record = pz::make_shared<TSearchDecoder>(results, contour, error, hint);
    return record ? pz::StructDecoder::create(record) : nullptr;
}

void CLocationEngine::CleanupSearchDecoder()
{
    delete m_pSearchDecoder;
    m_pSearchDecoder = nullptr;
}

bool CLocationEngine::Load(const uint8* data, uint32 size)
{
    // A null chunk ends the data. An unfinished or absent decoder is then reported in the log
    // alone: the return value is true in both cases, and the decoder goes so that a later chunk
    // starts a new reply.
    if (!data) {
        if (!m_pSearchDecoder || m_pSearchDecoder->state() != pz::StructDecoder::Finished)
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Search")
                .LogA_("<%s><%s> Err decoding online search !!!", "Search", PZ_FUNC_NAME);
        CleanupSearchDecoder();
        return true;
    }
    // The decoder is made on the first chunk and kept between calls, since it holds the state of a
    // reply that spans several chunks. Without results and info there is nothing to decode into,
    // and the call fails below.
    if (!m_pSearchDecoder && m_pSearchResults && m_pSearchInfo)
        m_pSearchDecoder = CreateSearchDecoder(m_pSearchResults->m_locations, m_pSearchResults->m_contour,
                                               m_pSearchInfo->m_error, m_pSearchInfo->m_hint);
    // Bytes after the reply's end key start another message in whichever chunk they come.
    pz::BinMem in(const_cast<uint8*>(data), size, false);
    if (!m_pSearchDecoder || m_pSearchDecoder->decode_all(in) == pz::eFailed) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Search")
            .LogA_("<%s><%s> Err decoding online search !!!", "Search", PZ_FUNC_NAME);
        return false;
    }
    return true;
}
