#pragma once
// The value records a route or navigation instruction hands out to describe its pictures: signpost
// items, road information and the junction model with its arms. Filled from the route
// description, or copied from other records through Assign; they report no errors.
#include <API/AbstractGeometry.h>
#include <API/NavigationInstruction.h>
#include <API/RoadInfo.h>
#include <API/SignpostDetails.h>
#include <API/SignpostItem.h>
#include <API/TurnDetails.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/LaneIcon.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/SignpostIcon.h>
#include <Engine/ApiImpl/TurnAGIcon.h>
#include <Platform/Alloc/MemMgr.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

class CNavigationSys;
struct TNavigationInfo;
class IRDSign;
class IRDSigns;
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

    void SetType(int32_t type) { m_type = type; }
    void SetRow(uint8_t row) { m_row = row; }
    void SetColumn(uint8_t column) { m_column = column; }
    void SetFlags(bool hasAmbiguity, bool hasSameShieldLevel)
    {
        m_hasAmbiguity = hasAmbiguity, m_hasSameShieldLevel = hasSameShieldLevel;
    }
    int SetText(const qor::IString& text);
    void SetShieldType(qor::ERoadShieldType shield) { m_shieldType = shield; }
    void SetConnectionInfo(int32_t info) { m_connectionInfo = info; }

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

using TSignpostItems = CObjListImpl<qor::ISignpostItem, CSignpostItem, qor::SignpostItem>;

// A signpost: its items, colours and country, and the image bound to it for life.
class CSignpostDetails : public qor::ISignpostDetails, public pzAlloc {
public:
    // Road-information mode (the panel of the current or next road) when true.
    explicit CSignpostDetails(bool roadInfo);
    CSignpostDetails(const CSignpostDetails&) = delete;
    CSignpostDetails& operator=(const CSignpostDetails&) = delete;

    // Empties the record, then takes at most maxItems of the signs' items (the signs stay as they
    // are); null signs are not an error and keep the image's uid. A country text of other than
    // three letters is asserted and leaves the code 0.
    void Assign(const IRDSigns* signs, const pz::StringW& countryIso,
                size_t maxItems = std::numeric_limits<size_t>::max());
    // Items and colours; the country code becomes 0, which the interface does not carry.
    int Assign(const qor::ISignpostDetails& other) override;
    // The road-information panel: the exit numbers of details, then one road code per road.
    void Assign(const qor::ISignpostDetails& details, const qor::IList<qor::IRoadInfo>& roads,
                const qor::IString& countryIso);
    const qor::IList<qor::ISignpostItem>& GetItems() const override { return m_items; }
    bool HasBorderColor() const override { return m_nBorderColor != CSignpostIcon::kBlack; }
    uint32_t GetBorderColor() const override { return m_nBorderColor; }
    bool HasTextColor() const override { return m_nTextColor != CSignpostIcon::kBlack; }
    uint32_t GetTextColor() const override { return m_nTextColor; }
    bool HasBackgroundColor() const override { return m_nBackgroundColor != CSignpostIcon::kBlack; }
    uint32_t GetBackgroundColor() const override { return m_nBackgroundColor; }
    const qor::IIcon& GetIcon() const override { return m_Icon; }
    const CSignpostIcon& GetSignpostImage() const { return m_Icon; }
    CSignpostIcon& GetSignpostImage() { return m_Icon; }

    // Not normalized, no items, colours unset, code 0; the image keeps its uid.
    void Clear();
    bool IsEmpty() const { return m_items.GetCount() == 0; }
    bool IsNormalized() const { return m_bNormalized; }
    uint32_t GetCountryIsoCode() const { return m_nCountryIso; }
    // Spreads destination lines that the data put in one row over a row each.
    void Normalize();
    // Border and text colours are not compared.
    bool operator==(const CSignpostDetails& other) const;
    bool operator!=(const CSignpostDetails& other) const { return !(*this == other); }

private:
    void SetCountry(const char16_t* text, int length);

    bool m_bNormalized = false;
    TSignpostItems m_items;
    uint32_t m_nBorderColor = CSignpostIcon::kBlack;
    uint32_t m_nTextColor = CSignpostIcon::kBlack;
    uint32_t m_nBackgroundColor = CSignpostIcon::kBlack;
    uint32_t m_nCountryIso = 0;
    CSignpostIcon m_Icon;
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

using TRoadInfoList = CObjListImpl<qor::IRoadInfo, TRoadInfo, qor::RoadInfo>;

// The live guidance snapshot of a navigation. The navigation system owns it, calls its setters
// after every processed position and then SetNavigationStatus, which tells the application's
// navigation listener what changed. A setter marks the snapshot changed only when its value
// differs, so that an unchanged position reports nothing.
class CNavigationInstruction : public qor::INavigationInstruction, public pzAlloc {
public:
    // Which street a name, road-number or message setter is about; other values are ignored.
    enum TInfoType : int { eCurrent = 0, eNext = 1, eNextNext = 2 };
    // Bits of the update flags handed with each reported update.
    enum : uint32_t { eInstructionIndexChanged = 0x1, eJunctionImageChanged = 0x2, eLanesChanged = 0x4 };
    // A signpost shows at most this many items.
    static constexpr size_t kMaxSignpostItems = 8;
    // SelectIcon's answer for an id without an icon.
    static constexpr uint32_t kNoIcon = 0xFFFFFFFFu;
    static constexpr uint32_t kIntermediateWaypointIcon = 6035;

    // navigation (not owned) may be null: the navigation queries then answer -11.
    explicit CNavigationInstruction(CNavigationSys* navigation);
    CNavigationInstruction(const CNavigationInstruction&) = delete;
    CNavigationInstruction& operator=(const CNavigationInstruction&) = delete;

    // The icon uid of an instruction id and number; kNoIcon for an id without one.
    static uint32_t SelectIcon(uint32_t instructionId, int number);

    // The shared part.
    bool HasSignpostInfo() const override { return m_signpostDetails.GetItems().GetCount() > 0; }
    const qor::ISignpostDetails& GetSignpostDetails() const override { return m_signpostDetails; }
    const qor::IString& GetSignpostInstruction() const override { return m_signpostInstruction; }
    const qor::IIcon& GetRealisticNextTurnIcon() const override { return m_nextTurnDetails.GetAbstractGeometryIcon(); }
    qor::TimeDistance GetTimeDistanceToNextTurn() const override { return m_tdNextTurn; }
    qor::TimeDistance GetRemainingTravelTimeDistance() const override { return m_tdFinalDestination; }
    qor::TimeDistance GetRemainingTravelTimeDistanceToNextWaypoint() const override { return m_tdNextWaypoint; }
    qor::TimeDistance GetTraveledTimeDistance() const override { return m_tdTraveled; }

    int GetNavigationRoute(qor::IRoute& route) const override;
    qor::ENavigationStatus GetNavigationStatus() const override { return m_status; }
    const qor::IString& GetCurrentCountryCodeISO() const override { return m_currentCountry; }
    double GetCurrentStreetSpeedLimit() const override { return m_speedLimit == -1.0f ? 0.0 : m_speedLimit; }
    int GetNextSpeedLimit(int checkDistance, qor::ICoordinates& position, int& distance,
                          double& speedLimit) const override;
    const qor::IString& GetCurrentStreetName() const override { return m_currentStreet; }
    const qor::IList<qor::IRoadInfo>& GetCurrentRoadInformation() const override { return m_currentRoads; }
    const qor::IString& GetNextCountryCodeISO() const override { return m_nextCountry; }
    const qor::IString& GetNextStreetName() const override { return m_nextStreet; }
    const qor::IList<qor::IRoadInfo>& GetNextRoadInformation() const override { return m_nextRoads; }
    bool HasNextTurnInfo() const override { return m_nextTurnDetails.GetEvent() != 0; }
    const qor::IIcon& GetNextTurnIcon() const override { return m_nextTurnIcon; }
    const qor::ITurnDetails& GetNextTurnDetails() const override { return m_nextTurnDetails; }
    const qor::IString& GetNextTurnInstruction() const override { return m_nextTurnInstruction; }
    const qor::IString& GetNextNextStreetName() const override { return m_nextNextStreet; }
    bool HasNextNextTurnInfo() const override { return m_nextNextTurnDetails.GetEvent() != 0; }
    const qor::IList<qor::IRoadInfo>& GetNextNextRoadInformation() const override { return m_nextNextRoads; }
    const qor::IIcon& GetNextNextTurnIcon() const override { return m_nextNextTurnIcon; }
    const qor::ITurnDetails& GetNextNextTurnDetails() const override { return m_nextNextTurnDetails; }
    const qor::IString& GetNextNextTurnInstruction() const override { return m_nextNextTurnInstruction; }
    qor::TimeDistance GetTimeDistanceToNextNextTurn() const override { return m_tdNextNextTurn; }
    std::shared_ptr<qor::sense::IPosition> GetCurrentPosition() const override { return m_position; }
    int GetSegmentIndex() const override { return m_segmentIndex; }
    int GetInstructionIndex() const override { return m_instructionIndex; }
    int GetDriveSide() const override { return m_leftDriveSide ? 0 : 1; }
    const qor::IIcon& GetRoadInfoIcon(const qor::IList<qor::IRoadInfo>& roads) const override;
    const qor::IIcon& GetLaneInfoIcon() const override { return m_laneIcon; }
    int Assign(const qor::INavigationInstruction& other) override;

    // Engine side.
    float GetSpeedInMetersPerSecond() const { return m_speed; }
    bool HasLaneInfo() const { return m_lanes && m_lanes->GetLanesNumber() > 0; }
    uint32_t GetUpdateFlags() const { return m_updateFlags; }
    bool IsUpdatePending() const { return m_updatePending; }

    // The setters of the navigation system.
    void SetCountryCodeISO(const pz::StringW& code, bool current);
    void SetStreetName(const pz::vector<DBReader::TLinkName>& names, TInfoType type);
    void SetRoadInformation(const pz::vector<DBReader::TLinkName>& names, TInfoType type);
    void SetLeftDriveSide(bool left);
    void SetSpeedInMetersPerSecond(float speed);
    void SetSpeedLimitMetersPerSecond(float limit);
    void SetTDToNextTurn(const qor::TimeDistance& td) { SetTD(m_tdNextTurn, td); }
    void SetTDToNextNextTurn(const qor::TimeDistance& td) { SetTD(m_tdNextNextTurn, td); }
    void SetTDToIntermediateDestination(const qor::TimeDistance& td) { SetTD(m_tdNextWaypoint, td); }
    void SetTDToFinalDestination(const qor::TimeDistance& td) { SetTD(m_tdFinalDestination, td); }
    void SetTDTraveled(const qor::TimeDistance& td) { SetTD(m_tdTraveled, td); }
    void SetNextTurnIconUsingTypeAndNumber(uint32_t instructionId, int number, bool intermediate)
    {
        SetTurnIconOf(m_nextTurnIcon, instructionId, number, intermediate);
    }
    void SetNextNextTurnIconUsingTypeAndNumber(uint32_t instructionId, int number, bool intermediate)
    {
        SetTurnIconOf(m_nextNextTurnIcon, instructionId, number, intermediate);
    }
    // icon := SelectIcon of the id and number; its uid. Not change-tracked.
    static uint32_t SetTurnIcon(icon::IconImpl& icon, uint32_t instructionId, int number);
    void UpdateTurnsDetails(int nextExit, const CAbstractGeometry& nextModel, int nextNextExit,
                            const CAbstractGeometry& nextNextModel);
    void SetLaneInfo(pz::shared_ptr<esm::datatypes::ILanesData> lanes);
    void ClearLaneInfo();
    // The first kMaxSignpostItems items of signs; the signs themselves are left as they are, since
    // the route and its instructions read them too.
    void SetSignpostDetails(const IRDSigns* signs, const pz::StringW& countryCode);
    void SetSignpostInformationInstruction(const IRDSigns* signs);
    void SetNavigationMessage(const pz::StringW& text, TInfoType type);
    void SetCurrentSegmentIndex(int index);
    void SetCurrentInstructionIndex(int index);
    void SetCurrentPosition(std::shared_ptr<qor::sense::IPosition> position);
    // Stores the status of info and tells the listener: a status change, then, while running,
    // the pending update with its flags and, once after each Reset, the start.
    void SetNavigationStatus(const TNavigationInfo& info);
    // Every value back to its initial state, the start to be reported again; 0.
    int Reset();

protected:
    ~CNavigationInstruction() override = default;

private:
    void SetText(CString& target, const pz::StringW& text);
    void SetTD(qor::TimeDistance& target, const qor::TimeDistance& td);
    void SetTurnIconOf(icon::IconImpl& icon, uint32_t instructionId, int number, bool intermediate);
    CString* StreetOf(TInfoType type);
    TRoadInfoList* RoadsOf(TInfoType type);

    CNavigationSys* m_pNavigationSys;
    qor::ENavigationStatus m_status = qor::NS_WaitingRoute;
    CString m_currentCountry;
    CString m_currentStreet;
    TRoadInfoList m_currentRoads;
    CString m_nextCountry;
    CString m_nextStreet;
    CString m_nextNextStreet;
    TRoadInfoList m_nextRoads;
    CSignpostDetails m_signpostDetails {false};
    // Rebuilt by the const GetRoadInfoIcon for each caller.
    mutable CSignpostDetails m_roadInfoImage {true};
    TRoadInfoList m_nextNextRoads;
    CString m_signpostInstruction;
    icon::IconImpl m_nextTurnIcon {0};
    icon::IconImpl m_nextNextTurnIcon {0};
    CTurnDetails m_nextTurnDetails;
    CTurnDetails m_nextNextTurnDetails;
    pz::shared_ptr<esm::datatypes::ILanesData> m_lanes;
    CLaneIcon m_laneIcon;
    std::shared_ptr<qor::sense::IPosition> m_position;
    qor::TimeDistance m_tdNextTurn;
    qor::TimeDistance m_tdNextNextTurn;
    qor::TimeDistance m_tdNextWaypoint;
    qor::TimeDistance m_tdFinalDestination;
    qor::TimeDistance m_tdTraveled;
    float m_speed = 0.0f;
    float m_speedLimit = -1.0f;
    CString m_nextTurnInstruction;
    CString m_nextNextTurnInstruction;
    int m_segmentIndex = -1;
    int m_instructionIndex = -1;
    uint32_t m_updateFlags = 0;
    bool m_updatePending = false;
    bool m_leftDriveSide = false;
    bool m_startedReported = false;
};

} // namespace qorImpl
