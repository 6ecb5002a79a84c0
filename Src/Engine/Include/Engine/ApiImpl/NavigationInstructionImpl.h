#pragma once
// The value records a route or navigation instruction hands out to describe its pictures: signpost
// items, road information and the junction model with its arms. Filled from the route
// description, or copied from other records through Assign; they report no errors.
#include <API/AbstractGeometry.h>
#include <API/RoadInfo.h>
#include <API/SignpostItem.h>
#include <API/TurnDetails.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/TurnAGIcon.h>
#include <Platform/Alloc/MemMgr.h>

#include <cstdint>

class IRDSign;
class IRDAbstractGeometry;
class IRDAbstractGeometryItem;

namespace DBReader {
struct TLinkName;
}

namespace qorImpl {

class CSignpostItem : public qor::ISignpostItem, public pzAlloc {
public:
    CSignpostItem() = default;
    explicit CSignpostItem(const IRDSign& sign) { Set(sign); }
    CSignpostItem(const CSignpostItem& other) : qor::ISignpostItem(other) { Assign(other); }
    CSignpostItem& operator=(const CSignpostItem& other)
    {
        Assign(other);
        return *this;
    }

    void Set(const IRDSign& sign);
    int Assign(const qor::ISignpostItem& other) override;
    int32_t GetType() const override { return m_type; }
    const qor::IString& GetText() const override { return m_text; }
    const qor::IString& GetPhoneme() const override { return m_phoneme; }
    uint8_t GetRow() const override { return m_row; }
    uint8_t GetColumn() const override { return m_column; }
    bool HasAmbiguity() const override { return m_hasAmbiguity; }
    bool HasSameShieldLevel() const override { return m_hasSameShieldLevel; }
    int32_t GetConnectionInfo() const override { return m_connectionInfo; }
    int32_t GetPictogramType() const override { return m_pictogramType; }
    qor::ERoadShieldType GetShieldType() const override { return m_shieldType; }

    bool operator==(const CSignpostItem& other) const;
    // A hash only: wide values overlap their neighbours' bits.
    uint64_t GetHash() const;

private:
    bool m_hasAmbiguity = false;
    bool m_hasSameShieldLevel = true;
    CString m_text;
    CString m_phoneme;
    int32_t m_type = 0;
    uint8_t m_row = 0;
    uint8_t m_column = 0;
    int32_t m_connectionInfo = 0;
    int32_t m_pictogramType = 0;
    qor::ERoadShieldType m_shieldType = qor::ERoadShieldType::Invalid;
};

class TRoadInfo : public qor::IRoadInfo, public pzAlloc {
public:
    TRoadInfo() = default;
    TRoadInfo(const pz::StringW& name, qor::ERoadShieldType shield) { Set(name, shield); }
    TRoadInfo(const TRoadInfo& other) : qor::IRoadInfo(other) { Assign(other); }
    TRoadInfo& operator=(const TRoadInfo& other)
    {
        Assign(other);
        return *this;
    }

    void Set(const pz::StringW& name, qor::ERoadShieldType shield);
    int Assign(const qor::IRoadInfo& other) override;
    qor::ERoadShieldType GetShieldType() const override { return m_shieldType; }
    const qor::IString& GetRoadName() const override { return m_name; }

    bool operator==(const TRoadInfo& other) const;
    // Same text and the link name's kind taken as its shield type.
    bool operator==(const DBReader::TLinkName& name) const;

private:
    CString m_name;
    qor::ERoadShieldType m_shieldType = qor::ERoadShieldType::County;
};

class CAbstractGeometryItem : public qor::IAbstractGeometryItem, public pzAlloc {
public:
    CAbstractGeometryItem() = default;
    explicit CAbstractGeometryItem(const IRDAbstractGeometryItem& arm) { Set(arm); }
    CAbstractGeometryItem(const CAbstractGeometryItem& other) : qor::IAbstractGeometryItem(other) { Assign(other); }
    CAbstractGeometryItem& operator=(const CAbstractGeometryItem& other)
    {
        Assign(other);
        return *this;
    }

    void Set(const IRDAbstractGeometryItem& arm);
    int Assign(const qor::IAbstractGeometryItem& other) override;
    qor::EShapeForm GetShapeForm() const override { return m_shapeForm; }
    int32_t GetShapeType() const override { return m_shapeType; }
    int32_t GetArrowType() const override { return m_arrowType; }
    int32_t GetRestrictionType() const override { return m_restrictionType; }
    int8_t GetBeginSlot(bool second) const override { return m_beginSlot[second ? 1 : 0]; }
    int32_t GetBeginArrowDirection() const override { return m_beginArrowDirection; }
    int8_t GetEndSlot(bool second) const override { return m_endSlot[second ? 1 : 0]; }
    int32_t GetEndArrowDirection() const override { return m_endArrowDirection; }
    uint8_t GetSlotAllocation() const override { return m_slotAllocation; }

    // The second slot of each pair is not compared: the pictures do not depend on it.
    bool operator==(const CAbstractGeometryItem& other) const;

private:
    qor::EShapeForm m_shapeForm = qor::SF_Straight;
    int32_t m_shapeType = 1;
    int32_t m_arrowType = 0;
    int32_t m_restrictionType = 0;
    int8_t m_beginSlot[2] = {-1, -1};
    int32_t m_beginArrowDirection = 0;
    int8_t m_endSlot[2] = {-1, -1};
    int32_t m_endArrowDirection = 0;
    uint8_t m_slotAllocation = 0;
};

using TAbstractGeometryItems =
    CObjListImpl<qor::IAbstractGeometryItem, CAbstractGeometryItem, qor::AbstractGeometryItem>;

class CAbstractGeometry : public qor::IAbstractGeometry, public pzAlloc {
public:
    // What Equals finds: the models are equal, and they give the same picture.
    struct TEquality {
        bool equal;
        bool samePicture;
    };

    CAbstractGeometry() = default;
    CAbstractGeometry(const CAbstractGeometry& other) : qor::IAbstractGeometry(other) { Assign(other); }
    CAbstractGeometry& operator=(const CAbstractGeometry& other)
    {
        Assign(other);
        return *this;
    }

    // Empties the record; a null model is not an error.
    void Assign(const IRDAbstractGeometry* model);
    int Assign(const qor::IAbstractGeometry& other) override;
    int32_t GetAnchorType() const override { return m_anchorType; }
    int32_t GetDriveSide() const override { return m_driveSide; }
    const qor::IList<qor::IAbstractGeometryItem>& GetItems() const override { return m_items; }
    int32_t GetLeftIntermediateTurns() const override { return m_leftTurns; }
    int32_t GetRightIntermediateTurns() const override { return m_rightTurns; }

    // Removes the items, anchor type 0, drive side 1; the intermediate-turn counts stay.
    void Clear();
    bool IsEmpty() const { return m_items.GetCount() == 0; }
    TEquality Equals(const CAbstractGeometry& other) const;

private:
    TAbstractGeometryItems m_items;
    int32_t m_anchorType = 0;
    int32_t m_driveSide = 1;
    int32_t m_leftTurns = 0;
    int32_t m_rightTurns = 0;
};

// The turn of an instruction: its event and roundabout exit, and the junction model with the turn
// image bound to it.
class CTurnDetails : public qor::ITurnDetails, public pzAlloc {
public:
    // Exit -1, event 0, an empty model; the image is bound by Reset, SetAbstractGeometry or Assign.
    CTurnDetails() = default;
    CTurnDetails(const CTurnDetails&) = delete;
    CTurnDetails& operator=(const CTurnDetails&) = delete;

    // Exit -1, event 0, the model cleared and the image bound to it.
    void Reset();
    // The event of the turn arrow's icon id (0 for an id it does not know) and the exit; true
    // when either changed.
    bool SetTurnData(int turnIconId, int roundaboutExitNumber);
    // Takes a copy of model; false when it equals the record's. The image is bound again only
    // when the picture differs.
    bool SetAbstractGeometry(const CAbstractGeometry& model);
    int Assign(const qor::ITurnDetails& other) override;
    int32_t GetRoundaboutExitNumber() const override { return m_nExitNumber; }
    int32_t GetEvent() const override { return m_nEvent; }
    const qor::IAbstractGeometry& GetAbstractGeometry() const override { return m_Model; }
    const qor::IIcon& GetAbstractGeometryIcon() const override { return m_Icon; }
    const CTurnAGIcon& GetTurnIcon() const { return m_Icon; }

    // The event of a turn arrow's icon id, 0 when unknown.
    static int32_t EventOf(int turnIconId);

private:
    int32_t m_nExitNumber = -1;
    int32_t m_nEvent = 0;
    CAbstractGeometry m_Model;
    CTurnAGIcon m_Icon;
};

} // namespace qorImpl
