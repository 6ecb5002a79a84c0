/*
 * Turns decoded features into items with absolute coordinates, and answers questions about their
 * texts, labels, icons and filters. An item stores only offsets for its keys and values:
 * GetTextAtIdx resolves them in the provider's info before version 2.0 and in the tile's own
 * strings from 2.0 on. Items point weakly to their tile data and that weakly to the provider, so a
 * lookup first locks both through GetParent and finds nothing once either is gone. For sectioned
 * tiles GetTileInfo must run before GetFeatures.
 */
#include <DataProvider/LabelExpression.h>
#include <DataProvider/OverlayDataProvider.h>

#include "LabelPiece.h"

#include <Platform/Math/Geometry2D.h>
#include <QTreeTools/QTreeDef.h>

#include <cmath>
#include <cstring>
#include <utility>

namespace dp {

using CTileData = COverlayDataProvider::COverlayTileData;
using CItem = COverlayDataProvider::COverlayItemData;

namespace {

// Nearest integer with halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int32 RoundAway(double v) { return int32(std::lround(v)); }

// The same 2.0 limit that Process uses to split a tile. Call it with the provider's sync held,
// because a new decode rewrites the info.
bool Sectioned(const COverlayDataProvider& provider) { return double(provider.GetInfo().GetVersion()) >= 2.0; }

} // namespace

CTileData::COverlayTileData(TTileId id, pz::shared_ptr<COverlayDataProvider> provider) : m_provider(provider)
{
    (void)id;
}

// Reads the block in its fixed order: the size of the strings, the strings, then the label key
// list and the icon key list, each with its count in front.
void CTileData::GetTileInfo(pz::Stream& info)
{
    // Every size and count is outside input: none reads beyond the block.
    info.SeekStart();
    unsigned long size = 0;
    info.Read(size);
    m_strings.Empty();
    const unsigned long left = static_cast<unsigned long>(info.GetSize() - info.Tell());
    // A size of 500 with only 120 bytes left takes 120.
    const unsigned long take = size < left ? size : left;
    if (take > 0)
        m_strings.CopyFrom(info, static_cast<unsigned long>(info.Tell()), 0, take);
    for (pz::vector<uint64>* list : {&m_labelKeyOffsets, &m_iconKeyOffsets}) {
        uint32 count = 0;
        info.Read(count);
        list->clear();
        unsigned long value = 0;
        // The first failed read ends the list, so a huge count adds no more values than the block
        // holds.
        for (uint32 i = 0; i < count && info.Read(value); ++i)
            list->push_back(value);
    }
}

// Reads a string stored as a 4-byte length and its characters. False means only that the offset
// lies outside the strings; a record cut short gives true with out empty.
bool CTileData::GetString(pz::StringA& out, uint64 offset) const
{
    const uint64 size = uint64(m_strings.GetSize());
    if (offset >= size)
        return false;
    // Read in place: no read position is shared between the readers of one tile.
    const unsigned char* at = m_strings.GetBuffer() + offset;
    uint32 count = 0;
    if (size - offset < sizeof count) {
        out.Empty();
        return true;
    }
    std::memcpy(&count, at, sizeof count);
    // The test above leaves at least 4 bytes, so the subtraction cannot wrap below zero. With 20
    // bytes and offset 10 the longest string accepted has 6 characters.
    if (count > size - offset - sizeof count)
        out.Empty();
    else
        out.SetString(reinterpret_cast<const char*>(at + sizeof count), count);
    return true;
}

// For tiles without an info block: the label keys come from the provider's info, and without a
// provider the items stay as they were.
void CTileData::AddFeatures(TTileId tile, pz::vector<tb::TSerialFeat>& features)
{
    const pz::shared_ptr<COverlayDataProvider> provider = m_provider.lock();
    if (!provider)
        return;
    pz::vector<uint64> labelKeys;
    provider->GetLabelOffsets(labelKeys);
    FillItems(tile, features, labelKeys);
}

void CTileData::GetFeatures(TTileId tile, pz::vector<tb::TSerialFeat>& features)
{
    FillItems(tile, features, m_labelKeyOffsets);
}

// Replaces the tile's items with ones built from the features, and empties the features' lists on
// the way.
void CTileData::FillItems(TTileId tile, pz::vector<tb::TSerialFeat>& features, const pz::vector<uint64>& labelKeys)
{
    pz::Envelope<int> envelope;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(tile, envelope);
    const double left = envelope.left;
    const double top = envelope.top;
    const pz::shared_ptr<COverlayTileData> self = weak_from_this().lock();
    m_items.clear();
    // Sized for all features, though those without points are skipped. Kept items are packed to
    // the front: five features, two of them empty, give three items and then two null entries, so
    // readers have to test each entry.
    m_items.resize(features.size());
    size_t p = 0;
    for (tb::TSerialFeat& f : features) {
        if (f.m_points.empty())
            continue;
        pz::shared_ptr<CItem> item = pz::make_shared<CItem>(self);
        if (!item)
            continue;
        item->m_featureId = f.m_id;
        item->m_geometryType = f.m_geomType;
        // The features are the decoder's scratch: their lists move into the items.
        item->m_points = std::move(f.m_points);
        item->m_triangleIdxs = std::move(f.m_triangleIdxs);
        item->m_box[0] = f.m_bbox.m_left;
        item->m_box[1] = f.m_bbox.m_top;
        item->m_box[2] = f.m_bbox.m_right;
        item->m_box[3] = f.m_bbox.m_bottom;
        item->m_centre = f.m_centre;
        item->m_keyOffsets = std::move(f.m_keyIdxs);
        item->m_valueOffsets = std::move(f.m_valueIdxs);
        // Differences: the first from the tile's left and top, each next one from the one before.
        pz::vector<tb::TSerialPoint>& points = item->m_points;
        points[0].m_x += left;
        points[0].m_y += top;
        // Must run in order, as each step adds the point before it in its already absolute form.
        // With left at 1000, the x values 5, 3, -2 become 1005, 1008, 1006.
        for (size_t i = 1; i < points.size(); ++i) {
            points[i].m_x += points[i - 1].m_x;
            points[i].m_y += points[i - 1].m_y;
        }
        // The last label key the item carries wins.
        for (uint64 labelKey : labelKeys) {
            for (uint32 j = 0; j < item->m_keyOffsets.size(); ++j) {
                pz::StringA key, value;
                // The text lookup goes through the item's parent and its offset lists, so both
                // have to be set by now.
                if (uint64(item->m_keyOffsets[j]) == labelKey && item->GetKeyStringAtIdx(j, key) && !key.IsEmpty() &&
                    item->GetValStringAtIdx(j, value) && !value.IsEmpty()) {
                    item->m_defaultLabel = LabelPiece(true, key, value);
                    // Leaves only the loop over the attributes; a later label key may still
                    // replace this label.
                    break;
                }
            }
        }
        m_items[p++] = item;
    }
}

CItem::COverlayItemData(pz::shared_ptr<COverlayTileData> parent) : m_parent(parent) {}

// Written out because the array needs its own loop. m_pointsCache is left out, since
// GetCoordinates rebuilds it; a label text already worked out goes along to the copy.
CItem::COverlayItemData(const COverlayItemData& other)
    : pzAlloc(other), m_featureId(other.m_featureId), m_geometryType(other.m_geometryType), m_points(other.m_points),
      m_triangleIdxs(other.m_triangleIdxs), m_centre(other.m_centre), m_keyOffsets(other.m_keyOffsets),
      m_valueOffsets(other.m_valueOffsets), m_defaultLabel(other.m_defaultLabel), m_labelText(other.m_labelText),
      m_parent(other.m_parent)
{
    for (int i = 0; i < 4; ++i)
        m_box[i] = other.m_box[i];
}

// Returns both as owning pointers, so they stay alive while the caller uses them. A provider is
// found only through a living parent, so callers need to test just the second.
pz::pair<pz::shared_ptr<CTileData>, pz::shared_ptr<COverlayDataProvider>> CItem::GetParent() const
{
    pz::shared_ptr<CTileData> parent = m_parent.lock();
    pz::shared_ptr<COverlayDataProvider> provider = parent ? parent->GetProvider() : pz::shared_ptr<COverlayDataProvider>();
    return pz::pair<pz::shared_ptr<CTileData>, pz::shared_ptr<COverlayDataProvider>>(parent, provider);
}

const pz::Vec2<int>* CItem::GetCoordinates() const
{
    if (m_points.empty())
        return nullptr;
    // Rebuilt on each call, because CopyPiece may have given the item other points. A pointer from
    // an earlier call on this item is no longer valid after this.
    m_pointsCache.clear();
    for (const tb::TSerialPoint& point : m_points)
        m_pointsCache.push_back(pz::Vec2<int>(RoundAway(point.m_x), RoundAway(point.m_y)));
    return m_pointsCache.empty() ? nullptr : &m_pointsCache[0];
}

// A line gives its middle point, a polygon its stored centre, a point its first vertex, and other
// types the middle of their box. An item without points gives (0, 0).
pz::Vec2<int> CItem::GetCentreCoord() const
{
    if (m_points.empty())
        return pz::Vec2<int>(0, 0);
    switch (m_geometryType) {
    case 2: {
        pz::vector<pz::Vec2<int>> points;
        for (const tb::TSerialPoint& point : m_points)
            points.push_back(pz::Vec2<int>(RoundAway(point.m_x), RoundAway(point.m_y)));
        // &points[0] below needs a filled list, so a copy that came out incomplete gives (0, 0).
        if (points.size() != m_points.size())
            return pz::Vec2<int>(0, 0);
        return pz::Geometry2D<int>::MiddlePoint(&points[0], unsigned(points.size()), nullptr);
    }
    case 4:
        return pz::Vec2<int>(RoundAway(m_centre.x), RoundAway(m_centre.y));
    case 0:
        return pz::Vec2<int>(RoundAway(m_points[0].m_x), RoundAway(m_points[0].m_y));
    default:
        // A box from 10 to 15 has its middle at 12.5, which rounds to 13.
        return pz::Vec2<int>(RoundAway(double(m_box[0] + m_box[2]) * 0.5), RoundAway(double(m_box[1] + m_box[3]) * 0.5));
    }
}

uint32 CItem::GetKeyValueCount() const
{
    // Keys and values pair up by index, so lists of different length count as no attributes at
    // all.
    return m_keyOffsets.size() == m_valueOffsets.size() ? uint32(m_keyOffsets.size()) : 0;
}

// The one place where an offset becomes text; the four public getters only choose kind and
// translate. With translate off the stored placeholder is returned as it is.
bool CItem::GetTextAtIdx(EText kind, bool translate, uint32 i, pz::StringA& out) const
{
    const auto parent = GetParent();
    const pz::vector<uint32>& offsets = kind == eKey ? m_keyOffsets : m_valueOffsets;
    if (!parent.second || i >= offsets.size())
        return false;
    COverlayDataProvider& provider = *parent.second;
    {
        // Callers such as GetIcon and GetKeyPlaceholderIdx already hold this lock, so it must
        // allow the same thread to enter again. It is released before the tile's own strings are
        // read.
        pz::ThreadSyncLock lock(provider.GetSync());
        if (!Sectioned(provider)) {
            const tb::COverlayInfoDecode& info = provider.GetInfo();
            if (!translate)
                return kind == eKey ? info.GetKeyPlaceholderAtOffset(offsets[i], out)
                                    : info.GetValPlaceholderAtOffset(offsets[i], out);
            out.Empty();
            return kind == eKey ? info.GetKeyAtOffset(offsets[i], out) : info.GetValueAtOffset(offsets[i], out);
        }
    }
    if (!translate)
        return parent.first->GetString(out, offsets[i]);
    out.Empty();
    pz::StringA raw;
    parent.first->GetString(raw, offsets[i]);
    // A text without a translation is shown as stored. The result is false only if that is empty
    // too.
    if (!TranslatePlaceholder(raw, out) || out.IsEmpty())
        out = raw;
    return !out.IsEmpty();
}

bool CItem::GetKeyStringAtIdx(uint32 i, pz::StringA& out) const { return GetTextAtIdx(eKey, true, i, out); }

bool CItem::GetValStringAtIdx(uint32 i, pz::StringA& out) const { return GetTextAtIdx(eValue, true, i, out); }

bool CItem::GetKeyPlaceholderAtIdx(uint32 i, pz::StringA& out) const { return GetTextAtIdx(eKey, false, i, out); }

bool CItem::GetValuePlaceholderAtIdx(uint32 i, pz::StringA& out) const { return GetTextAtIdx(eValue, false, i, out); }

bool CItem::GetKeyPlaceholderIdx(const pz::StringA& placeholder, uint32& index) const
{
    const auto parent = GetParent();
    if (!parent.second)
        return false;
    // Held over the whole loop, so the info cannot be decoded anew between two keys. The
    // comparison ignores case, and index is left alone when nothing matches.
    pz::ThreadSyncLock lock(parent.second->GetSync());
    const uint32 count = GetKeyValueCount();
    for (uint32 i = 0; i < count; ++i) {
        pz::StringA key;
        if (GetTextAtIdx(eKey, false, i, key) && key.CompareNoCase(placeholder.GetPtr()) == 0) {
            index = i;
            return true;
        }
    }
    return false;
}

bool CItem::TranslatePlaceholder(const pz::StringA& placeholder, pz::StringA& out) const
{
    const auto parent = GetParent();
    if (!parent.second)
        return false;
    pz::ThreadSyncLock lock(parent.second->GetSync());
    return parent.second->GetInfo().TranslatePlaceholder(placeholder, out);
}

// Looks up a name for the label expression among the translated keys. A match with an empty value
// is passed over and the search goes on; value changes only on true.
bool CItem::ResolveKey(const pz::StringA& name, pz::StringA& value) const
{
    for (uint32 i = 0; i < m_keyOffsets.size(); ++i) {
        pz::StringA key, text;
        if (GetKeyStringAtIdx(i, key) && key.Compare(name.GetPtr()) == 0 && GetValStringAtIdx(i, text) &&
            !text.IsEmpty()) {
            value = text;
            return true;
        }
    }
    return false;
}

bool CItem::UpdateLabelText(const pz::StringW& expression) const
{
    // The first text made is kept, so later calls with another expression change nothing. An empty
    // result is not kept, and the next call evaluates again.
    if (!m_labelText.IsEmpty() || expression.IsEmpty())
        return true;
    CLabelExpression evaluator;
    pz::StringA result;
    evaluator.ParseLabelExpression(result, pz::StringA(expression),
                                   [this](pz::StringA& value, const pz::StringA& key) { return ResolveKey(key, value); });
    if (!result.IsEmpty())
        m_labelText = pz::StringW(result);
    return true;
}

// Joins the pieces of the rules in order until one with m_concatenate 0 contributes. For example a
// key rule with m_concatenate 1 and then a literal " m" with 0 give the attribute's piece followed
// by " m". The text is kept just as in the overload above.
bool CItem::UpdateLabelText(const pz::vector<TLabelText>& rules) const
{
    if (!m_labelText.IsEmpty() || rules.empty())
        return true;
    pz::StringW text;
    bool done = false;
    for (const TLabelText& rule : rules) {
        // A rule without a key adds its m_text2 as literal text.
        if (rule.m_text1.IsEmpty()) {
            if (!rule.m_text2.IsEmpty())
                text += rule.m_text2.GetPtr();
            if (rule.m_concatenate == 0) {
                done = true;
                break;
            }
            continue;
        }
        // With m_concatenate 0 the first match ends the search; otherwise each further attribute
        // with the same key adds its piece too.
        for (uint32 i = 0; i < m_keyOffsets.size() && !done; ++i) {
            pz::StringA key, value;
            if (!GetKeyStringAtIdx(i, key) || pz::StringW(key).Compare(rule.m_text1.GetPtr()) != 0 ||
                !GetValStringAtIdx(i, value) || value.IsEmpty())
                continue;
            text += LabelPiece(rule.m_partKind != 0, key, value).GetPtr();
            done = rule.m_concatenate == 0;
        }
        if (done)
            break;
    }
    // When no rule produced text and the first one does not concatenate, the item's first
    // attribute serves as the label, provided its value is not empty.
    if (!done && rules[0].m_concatenate == 0 && !m_keyOffsets.empty() && text.IsEmpty()) {
        pz::StringA key, value;
        if (GetValStringAtIdx(0, value) && !value.IsEmpty()) {
            GetKeyStringAtIdx(0, key);
            text += LabelPiece(rules[0].m_partKind != 0, key, value).GetPtr();
        }
    }
    if (!text.IsEmpty())
        m_labelText = text;
    return true;
}

// Takes the icon id from the value of the first icon key that the item carries with a non-empty
// value. The order of the icon keys decides, not that of the attributes. Without a match id 0 is
// asked for.
const COverlayDataProvider::COverlayIcon* CItem::GetIcon() const
{
    const auto parent = GetParent();
    if (!parent.second)
        return nullptr;
    COverlayDataProvider& provider = *parent.second;
    uint32 iconId = 0;
    uint32 key = 0;
    {
        // iconKeys may refer straight into the provider's info, so the lock has to last for the
        // whole search.
        pz::ThreadSyncLock lock(provider.GetSync());
        const pz::vector<uint64>& iconKeys =
            Sectioned(provider) ? parent.first->GetIconKeyOffsets() : provider.GetInfo().GetIconIds();
        bool found = false;
        for (size_t k = 0; k < iconKeys.size() && !found; ++k) {
            for (uint32 j = 0; j < m_keyOffsets.size() && !found; ++j) {
                pz::StringA name, value;
                if (uint64(m_keyOffsets[j]) == iconKeys[k] && GetKeyStringAtIdx(j, name) && !name.IsEmpty() &&
                    GetValStringAtIdx(j, value) && !value.IsEmpty()) {
                    iconId = value.ToUInt(0, 0);
                    found = true;
                }
            }
        }
        key = provider.MakeIconKey(iconId);
    }
    return provider.GetIcon(pz::pair<uint32, uint32>(iconId, key));
}

bool CItem::GetDefaultIconContent(pz::BinMem& out) const
{
    const auto parent = GetParent();
    if (!parent.second)
        return false;
    pz::ThreadSyncLock lock(parent.second->GetSync());
    parent.second->GetInfo().GetIconContentAtIdx(0, out);
    // True says only that the provider was there; whether an icon was found shows in out.
    return true;
}

// Builds the item's attributes as the filter expects them and tests them against the layer's first
// style. Without a layer, filters or a first style the item is kept.
bool IsItemFilteredOut(const CItem& item, IRenderLayer* layer)
{
    if (!layer || !layer->HasFilters())
        return false;
    // A map of our own: the layer's map is one per layer, and sub-tiles of different tiles fill
    // theirs on several threads at once.
    TFilterAttributes attributes;
    const char16_t* geometry = u"";
    switch (item.GetGeometryType()) {
    case 0:
        geometry = u"point";
        break;
    case 2:
        geometry = u"line";
        break;
    case 4:
        geometry = u"polygon";
        break;
    default:
        // Other types are entered with an empty geometry name.
        break;
    }
    attributes.insert(TFilterAttributes::value_type(pz::StringW(u"Geometry Type"), KeyContainer(pz::StringW(geometry))));
    // The count is 0 when keys and values do not pair up, and the filter then sees the geometry
    // type alone.
    const uint32 count = item.GetKeyValueCount();
    for (uint32 i = 0; i < count; ++i) {
        pz::StringA key, value;
        if (item.GetKeyStringAtIdx(i, key) && !key.IsEmpty() && item.GetValStringAtIdx(i, value) && !value.IsEmpty())
            attributes.insert(TFilterAttributes::value_type(pz::StringW(key), KeyContainer(pz::StringW(value))));
    }
    const pz::vector<IStyleContainer*>* styles = layer->GetStyles();
    if (!styles || styles->empty() || !(*styles)[0])
        return false;
    // CheckFilter tells what passes, this function what is left out, hence the negation.
    return !layer->CheckFilter(attributes, (*styles)[0]);
}

} // namespace dp
