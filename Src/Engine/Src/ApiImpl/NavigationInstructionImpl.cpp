/*
 * Fills the records that the navigation API hands out (signposts, road shields, turn arrows and
 * turn geometry) and compares them with one another. A record takes its values either from the
 * engine's routing objects or from another implementation of its API interface; the second way
 * hands back a result code and keeps copying after a failed text or item. The turn and signpost
 * records also hold an icon bound to their own data, so refilling one also touches that icon.
 * Lists are appended to, which is why a record with a list is cleared before it is refilled.
 */
#include <API/String.h>
#include <DBReader/LinkName.h>
#include <DBTools/FixedSizeIso.h>
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Routing/RDAbstractGeometry.h>
#include <Platform/Strings/Utf.h>
#include <Routing/RDSigns.h>

#include <cstring>

namespace qorImpl {

namespace {

// Copies a string with the length it reports (-1: up to its terminator).
int CopyText(CString& to, const qor::IString& from) { return to.Assign(from.GetData(), from.GetLength()); }

// bLength counts UTF-16 units, not bytes. The lengths are compared first, so memcmp never runs
// past the end of the shorter text; the match is exact, with no case folding.
bool SameText(const CString& a, const char16_t* b, uint32 bLength)
{
    const uint32 aLength = a.pz::StringW::GetLength();
    return aLength == bLength && std::memcmp(a.GetData(), b, aLength * sizeof(char16_t)) == 0;
}

bool SameText(const CString& a, const CString& b) { return SameText(a, b.GetData(), b.pz::StringW::GetLength()); }

} // namespace

void CSignpostItem::Set(const IRDSign& sign)
{
    m_hasAmbiguity = sign.GetHasAmbiguity();
    m_hasSameShieldLevel = sign.GetHasSameShieldLevel();
    m_text.Assign(sign.GetText().GetPtr(), static_cast<int>(sign.GetText().GetLength()));
    m_phoneme.Assign(sign.GetTextPhoneme().GetPtr(), static_cast<int>(sign.GetTextPhoneme().GetLength()));
    m_type = sign.GetType();
    m_row = sign.GetRow();
    m_column = sign.GetColumn();
    m_connectionInfo = sign.GetConnectionInfo();
    m_pictogramType = sign.GetPictogramType();
    m_shieldType = static_cast<qor::ERoadShieldType>(sign.GetShieldType());
}

// The result passes through both text copies, and the remaining fields are copied whatever it
// holds, so a failed text does not leave the numbers of the previous sign behind.
int CSignpostItem::Assign(const qor::ISignpostItem& other)
{
    if (&other == this)
        return 0;
    m_hasAmbiguity = other.HasAmbiguity();
    m_hasSameShieldLevel = other.HasSameShieldLevel();
    int result = CopyText(m_text, other.GetText());
    result = FirstFailure(result, CopyText(m_phoneme, other.GetPhoneme()));
    m_type = other.GetType();
    m_row = other.GetRow();
    m_column = other.GetColumn();
    m_connectionInfo = other.GetConnectionInfo();
    m_pictogramType = other.GetPictogramType();
    m_shieldType = other.GetShieldType();
    return result;
}

// Compares the same fields that GetHash mixes. A field added to the hash must be added here too,
// or equal items could get different hashes.
bool CSignpostItem::operator==(const CSignpostItem& other) const
{
    return m_hasAmbiguity == other.m_hasAmbiguity && m_hasSameShieldLevel == other.m_hasSameShieldLevel &&
           SameText(m_text, other.m_text) && SameText(m_phoneme, other.m_phoneme) && m_type == other.m_type &&
           m_row == other.m_row && m_column == other.m_column && m_connectionInfo == other.m_connectionInfo &&
           m_pictogramType == other.m_pictogramType && m_shieldType == other.m_shieldType;
}

// Packs the item into 64 bits: the mixed text hashes in bits 0 to 31, one bit for either flag at
// 32, then type from 33, row from 41, column from 47, connection info from 51, pictogram from 55
// and shield from 59. Row 2 in column 1 sets bits 42 and 47. Values are not masked, so column 16
// lands on bit 51, the same bit as connection info 1. Different items may therefore share a hash,
// and operator== decides.
uint64_t CSignpostItem::GetHash() const
{
    // Going through uint32_t first keeps a negative value from spreading its sign over the upper
    // half: -1 becomes 0xFFFFFFFF, not 64 set bits. The 64-bit result is what makes shifts of 32
    // and more valid.
    const auto wide = [](auto value) { return static_cast<uint64_t>(static_cast<uint32_t>(value)); };
    return wide(m_text.HashCode() ^ m_phoneme.HashCode() ^ 1u) | wide(m_hasAmbiguity || m_hasSameShieldLevel) << 32 |
           wide(m_type) << 33 | wide(m_row) << 41 | wide(m_column) << 47 | wide(m_connectionInfo) << 51 |
           wide(m_pictogramType) << 55 | wide(m_shieldType) << 59;
}

void TRoadInfo::Set(const pz::StringW& name, qor::ERoadShieldType shield)
{
    m_name.Assign(name.GetString(), static_cast<int>(name.GetLength()));
    m_shieldType = shield;
}

int TRoadInfo::Assign(const qor::IRoadInfo& other)
{
    if (&other == this)
        return 0;
    m_shieldType = other.GetShieldType();
    return CopyText(m_name, other.GetRoadName());
}

bool TRoadInfo::operator==(const TRoadInfo& other) const
{
    return m_shieldType == other.m_shieldType && SameText(m_name, other.m_name);
}

// Tests a link's name against the record without building a second record. The shield is compared
// as an unsigned number because the link name stores its kind that way.
bool TRoadInfo::operator==(const DBReader::TLinkName& name) const
{
    return static_cast<uint32_t>(m_shieldType) == name.m_uiKind &&
           SameText(m_name, name.m_strName.GetString(), name.m_strName.GetLength());
}

void CAbstractGeometryItem::Set(const IRDAbstractGeometryItem& arm)
{
    m_shapeForm = static_cast<qor::EShapeForm>(arm.GetShapeForm());
    m_shapeType = arm.GetShapeType();
    m_arrowType = arm.GetArrowType();
    m_restrictionType = arm.GetRestrictionType();
    // Index 0 holds the answer for false and index 1 the one for true; the other Assign fills the
    // array in the same order.
    m_beginSlot[0] = arm.GetBeginSlot(false);
    m_beginSlot[1] = arm.GetBeginSlot(true);
    m_beginArrowDirection = arm.GetBeginArrowDirection();
    m_endSlot[0] = arm.GetEndSlot(false);
    m_endSlot[1] = arm.GetEndSlot(true);
    m_endArrowDirection = arm.GetEndArrowDirection();
    m_slotAllocation = arm.GetSlotAllocation();
}

// There is no text to copy and so nothing that can fail; the 0 is there to match the other Assign
// methods.
int CAbstractGeometryItem::Assign(const qor::IAbstractGeometryItem& other)
{
    m_shapeForm = other.GetShapeForm();
    m_shapeType = other.GetShapeType();
    m_arrowType = other.GetArrowType();
    m_restrictionType = other.GetRestrictionType();
    m_beginSlot[0] = other.GetBeginSlot(false);
    m_beginSlot[1] = other.GetBeginSlot(true);
    m_beginArrowDirection = other.GetBeginArrowDirection();
    m_endSlot[0] = other.GetEndSlot(false);
    m_endSlot[1] = other.GetEndSlot(true);
    m_endArrowDirection = other.GetEndArrowDirection();
    m_slotAllocation = other.GetSlotAllocation();
    return 0;
}

namespace {
// Works on the interface, so Equals can compare list items without casting them. Slots are
// compared by their values for false; the values for true take no part.
bool SameArm(const qor::IAbstractGeometryItem& a, const qor::IAbstractGeometryItem& b)
{
    return a.GetShapeForm() == b.GetShapeForm() && a.GetShapeType() == b.GetShapeType() &&
           a.GetArrowType() == b.GetArrowType() && a.GetRestrictionType() == b.GetRestrictionType() &&
           a.GetBeginSlot(false) == b.GetBeginSlot(false) && a.GetBeginArrowDirection() == b.GetBeginArrowDirection() &&
           a.GetEndSlot(false) == b.GetEndSlot(false) && a.GetEndArrowDirection() == b.GetEndArrowDirection() &&
           a.GetSlotAllocation() == b.GetSlotAllocation();
}
} // namespace

bool CAbstractGeometryItem::operator==(const CAbstractGeometryItem& other) const { return SameArm(*this, other); }

// The drive side starts as 1, not 0. Both Assign methods call this first because they append to
// the item list.
void CAbstractGeometry::Clear()
{
    m_items.RemoveAll();
    m_anchorType = 0;
    m_driveSide = 1;
}

// A null model leaves the record as Clear left it. Null arms are skipped, so the list can be
// shorter than the model's and its indices need not match.
void CAbstractGeometry::Assign(const IRDAbstractGeometry* model)
{
    Clear();
    if (!model)
        return;
    for (const IRDAbstractGeometryItem* arm : model->GetItems())
        if (arm)
            m_items.AppendItem(CAbstractGeometryItem(*arm));
    m_anchorType = model->GetAnchorType();
    // Reduces the engine's value to 0 or 1, so a drive side of 2 is stored as 1. Equals compares
    // this number directly.
    m_driveSide = model->GetDriveSide() != 0 ? 1 : 0;
    m_leftTurns = model->GetLeftIntermediateTurns();
    m_rightTurns = model->GetRightIntermediateTurns();
}

int CAbstractGeometry::Assign(const qor::IAbstractGeometry& other)
{
    // Without this test Clear would empty the very list that is about to be read.
    if (&other == this)
        return 0;
    Clear();
    int result = 0;
    const qor::IList<qor::IAbstractGeometryItem>& items = other.GetItems();
    for (int i = 0, n = items.GetCount(); i < n; ++i)
        if (const qor::IAbstractGeometryItem* item = items.GetItem(i))
            result = FirstFailure(result, m_items.AppendItem(*item));
    m_anchorType = other.GetAnchorType();
    m_driveSide = other.GetDriveSide();
    m_leftTurns = other.GetLeftIntermediateTurns();
    m_rightTurns = other.GetRightIntermediateTurns();
    return result;
}

// Answers two questions at once: whether the models are equal, and whether they at least give the
// same picture. A difference in arms, anchor or drive side denies both; a difference in the
// intermediate turns alone may still leave the picture the same.
CAbstractGeometry::TEquality CAbstractGeometry::Equals(const CAbstractGeometry& other) const
{
    const int count = m_items.GetCount();
    if (count != other.m_items.GetCount() || m_anchorType != other.m_anchorType || m_driveSide != other.m_driveSide)
        return {false, false};
    for (int i = 0; i < count; ++i) {
        const qor::IAbstractGeometryItem* mine = m_items.GetItem(i);
        const qor::IAbstractGeometryItem* theirs = other.m_items.GetItem(i);
        if (!mine || !theirs || !SameArm(*mine, *theirs))
            return {false, false};
    }
    if (m_leftTurns == other.m_leftTurns && m_rightTurns == other.m_rightTurns)
        return {true, true};
    // More than two intermediate turns on a side are drawn alike.
    const bool left = m_leftTurns == other.m_leftTurns || other.m_leftTurns > 2;
    const bool right = m_rightTurns == other.m_rightTurns || other.m_rightTurns > 2;
    // Going from 3 to 4 left turns with equal right turns gives {false, true}, since 4 is above 2.
    // Going from 3 to 2 gives {false, false}.
    return {false, left && right};
}

namespace {

struct TTurnEvent {
    int iconId;
    int32_t event;
};
// Turn arrow icons and the events they stand for.
constexpr TTurnEvent kTurnEvents[] = {
    {6034, 46},  {6035, 45},  {6036, 44},  {16003, 36}, {16004, 28}, {16005, 30}, {16006, 31}, {16007, 32},
    {16008, 29}, {16009, 24}, {16010, 25}, {16011, 26}, {16012, 27}, {16013, 34}, {16014, 42}, {16015, 43},
    {16016, 38}, {16017, 5},  {16018, 40}, {16019, 6},  {16020, 7},  {16021, 8},  {16022, 9},  {16023, 10},
    {16024, 11}, {16025, 12}, {16026, 13}, {16027, 37}, {16028, 2},  {16029, 41}, {16030, 3},  {16031, 4},
    {16032, 21}, {16033, 33}, {16034, 20}, {16035, 23}, {16036, 22}, {16037, 17}, {16038, 18}, {16039, 19},
    {16040, 14}, {16041, 15}, {16042, 16}, {16043, 39}, {16044, 35}, {16045, 1},
};

} // namespace

// Linear search through the table: 6034 gives 46 and 16045 gives 1. An icon that is not listed,
// such as 16002, gives 0, which no row of the table uses and which Reset also stores.
int32_t CTurnDetails::EventOf(int turnIconId)
{
    for (const TTurnEvent& e : kTurnEvents)
        if (e.iconId == turnIconId)
            return e.event;
    return 0;
}

void CTurnDetails::Reset()
{
    m_nExitNumber = -1;
    m_nEvent = 0;
    m_Model.Clear();
    m_Icon.SetAbstractGeometry(&m_Model);
}

// Compares before overwriting, so the caller learns whether anything changed. The comparison is on
// the event, not the icon: two unlisted icons both map to 0 and count as no change.
bool CTurnDetails::SetTurnData(int turnIconId, int roundaboutExitNumber)
{
    const int32_t event = EventOf(turnIconId);
    const bool changed = event != m_nEvent || roundaboutExitNumber != m_nExitNumber;
    m_nEvent = event;
    m_nExitNumber = roundaboutExitNumber;
    return changed;
}

// Has three outcomes: an equal model changes nothing and returns false; a model with the same
// picture is stored but keeps the bound image; any other model also rebinds the icon. Equality
// must be taken before Assign, since afterwards there is no old model left to compare.
bool CTurnDetails::SetAbstractGeometry(const CAbstractGeometry& model)
{
    const CAbstractGeometry::TEquality equality = m_Model.Equals(model);
    if (equality.equal)
        return false;
    m_Model.Assign(model);
    // An image not bound to this record's model yet has no picture to keep.
    if (!equality.samePicture || m_Icon.GetModel() != &m_Model)
        m_Icon.SetAbstractGeometry(&m_Model);
    return true;
}

int CTurnDetails::Assign(const qor::ITurnDetails& other)
{
    if (&other == this)
        return 0;
    m_nExitNumber = other.GetRoundaboutExitNumber();
    m_nEvent = other.GetEvent();
    const int result = m_Model.Assign(other.GetAbstractGeometry());
    // The icon is bound to this record's model, not to the source's, so it does not depend on how
    // long the source lives. When no engine icon is found behind the interface, the present icon
    // stays as it is.
    if (const CTurnAGIcon* image = icon::IIconBase::GetAGIcon(&other.GetAbstractGeometryIcon())) {
        m_Icon.SetAbstractGeometry(&m_Model);
        m_Icon.TakeServiceAndUid(*image);
    }
    return result;
}

} // namespace qorImpl

namespace qorImpl {

int CSignpostItem::SetText(const qor::IString& text) { return CopyText(m_text, text); }

CSignpostDetails::CSignpostDetails(bool roadInfo) : m_Icon(roadInfo) { Clear(); }

// Also drops the normalized mark, so that Normalize looks at the next set of items, and binds the
// icon to this record.
void CSignpostDetails::Clear()
{
    m_bNormalized = false;
    m_items.RemoveAll();
    m_nBorderColor = m_nTextColor = m_nBackgroundColor = CSignpostIcon::kBlack;
    m_nCountryIso = 0;
    m_Icon.SetSignpostDetails(this);
    m_Icon.ApplyModeDefaults();
}

// Stores the code in packed form, so operator== can compare countries as single numbers.
void CSignpostDetails::SetCountry(const char16_t* text, int length)
{
    // Wider than any three-letter code: a longer text fails to convert and is refused as short.
    char utf8[16];
    const int bytes = pz::utf16_to_utf8(text, length, utf8, sizeof utf8, true);
    TFixedSizeIso<3> iso;
    iso.SetIsoFromString(utf8, bytes);
    m_nCountryIso = iso.GetPacked();
}

void CSignpostDetails::Assign(const IRDSigns* signs, const pz::StringW& countryIso, size_t maxItems)
{
    Clear();
    if (!signs)
        return;
    m_nBackgroundColor = signs->GetBackgroundColor();
    m_nBorderColor = signs->GetBorderColor();
    m_nTextColor = signs->GetTextColor();
    // No region is no country (the departure, a track, a map link without one): code 0 as Clear
    // left it, not a malformed code to report.
    if (!countryIso.IsEmpty())
        SetCountry(countryIso.GetPtr(), static_cast<int>(countryIso.GetLength()));
    const pz::vector<IRDSign*>& items = signs->GetSigns();
    // maxItems limits the entries looked at, not the items appended: with a limit of 3 and a null
    // second entry, two items result.
    for (size_t i = 0; i < items.size() && i < maxItems; ++i)
        if (const IRDSign* sign = items[i])
            m_items.AppendItem(CSignpostItem(*sign));
    m_Icon.SetUid();
}

int CSignpostDetails::Assign(const qor::ISignpostDetails& other)
{
    if (&other == this)
        return 0;
    Clear();
    const int result = m_items.Assign(other.GetItems());
    m_nBackgroundColor = other.GetBackgroundColor();
    m_nBorderColor = other.GetBorderColor();
    m_nTextColor = other.GetTextColor();
    m_Icon.SetUid();
    return result;
}

// Builds a one-line signpost from road names: the items of type 4 come first, then one item for
// each road, on a white background. With one exit in column 1 and two roads, the roads go to
// columns 2 and 3.
void CSignpostDetails::Assign(const qor::ISignpostDetails& details, const qor::IList<qor::IRoadInfo>& roads,
                              const qor::IString& countryIso)
{
    // details may be this record: its exit numbers are copied before Clear empties it.
    pz::vector<CSignpostItem> exits;
    const qor::IList<qor::ISignpostItem>& items = details.GetItems();
    for (int i = 0; i < items.GetCount(); ++i) {
        const qor::ISignpostItem* item = items.GetItem(i);
        if (item && item->GetType() == 4) {
            CSignpostItem copy;
            copy.Assign(*item);
            exits.push_back(copy);
        }
    }
    Clear();
    m_nBorderColor = m_nTextColor = CSignpostIcon::kBlack;
    m_nBackgroundColor = CSignpostIcon::kWhite;
    if (countryIso.GetLength() > 0)
        SetCountry(countryIso.GetData(), countryIso.GetLength());

    CSignpostItem working;
    working.SetRow(1);
    working.SetColumn(1);
    working.SetConnectionInfo(1);
    for (const CSignpostItem& exit : exits) {
        m_items.AppendItem(exit);
        // The template takes over the exit's row and connection info, so the roads continue on the
        // line of the last exit. Type and flags are set again after the loop because this copy
        // overwrites them.
        working.Assign(exit);
        working.SetColumn(static_cast<uint8_t>(exit.GetColumn() + 1));
    }
    working.SetType(2);
    working.SetFlags(false, false);
    for (int i = 0; i < roads.GetCount(); ++i) {
        const qor::IRoadInfo* road = roads.GetItem(i);
        // A null road is passed over before the column moves on, so it leaves no gap.
        if (!road)
            continue;
        working.SetText(road->GetRoadName());
        working.SetShieldType(road->GetShieldType());
        m_items.AppendItem(working);
        working.SetColumn(static_cast<uint8_t>(working.GetColumn() + 1));
    }
    m_Icon.SetUid();
}

// Gives each item a row of its own when two or more items of type 1, 3 or 7 share a single row.
// Types 1, 3 and 2, all in row 1, end up in rows 1, 2 and 3, each in column 1. With just one such
// item, or with such items in different rows, the layout stays. An empty record is not marked as
// done, so it can still be normalized once filled.
void CSignpostDetails::Normalize()
{
    if (m_bNormalized || IsEmpty())
        return;
    bool seen = false, repeat = false;
    uint8_t row = 0;
    for (int i = 0; i < m_items.GetCount(); ++i) {
        const qor::ISignpostItem* item = m_items.GetItem(i);
        // A null item counts as type 0 and is skipped below, so the code after the type test can
        // use item without checking it.
        const int32_t type = item ? item->GetType() : 0;
        if (type != 1 && type != 3 && type != 7)
            continue;
        if (!seen) {
            seen = true;
            row = item->GetRow();
        } else if (item->GetRow() != row) {
            // A second row among these items means that the sign already has several lines; rows
            // found so far do not matter any more.
            m_bNormalized = true;
            return;
        } else {
            repeat = true;
        }
    }
    if (repeat) {
        for (int i = 0; i < m_items.GetCount(); ++i) {
            if (qor::ISignpostItem* item = m_items.GetItemAccess(i)) {
                // The cast relies on the list holding CSignpostItem objects, as the appends in
                // this class provide.
                CSignpostItem* own = static_cast<CSignpostItem*>(item);
                own->SetRow(static_cast<uint8_t>(i + 1));
                own->SetColumn(1);
            }
        }
    }
    m_bNormalized = true;
}

// Border and text colour are not compared: two signposts that differ only there count as equal.
bool CSignpostDetails::operator==(const CSignpostDetails& other) const
{
    if (m_items.GetCount() != other.m_items.GetCount() || m_nBackgroundColor != other.m_nBackgroundColor ||
        m_nCountryIso != other.m_nCountryIso)
        return false;
    for (int i = 0; i < m_items.GetCount(); ++i) {
        const qor::ISignpostItem* a = m_items.GetItem(i);
        const qor::ISignpostItem* b = other.m_items.GetItem(i);
        if (!a || !b)
            return a == b;
        if (!(*static_cast<const CSignpostItem*>(a) == *static_cast<const CSignpostItem*>(b)))
            return false;
    }
    return true;
}

} // namespace qorImpl
