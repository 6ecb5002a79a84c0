#pragma once
// The engine's landmark: one named place with its coordinates, two icons, address, contact
// information, entrance locations, geographic area and extra-info strings, and the engine-side
// fields a store or a search result gives it (store and landmark ids, a cached engine position,
// the location type, the next address detail levels, the result tag, a waypoint's track bytes).
#include <API/Landmark.h>
#include <Engine/ApiImpl/AddressInfoImpl.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/ContactInfoImpl.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/TimeImpl.h>
#include <Icon/IconContainer.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Containers/mbuffer.h>
#include <Platform/IO/StreamSerializable.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

namespace pz {
class Stream;
}

namespace qorImpl {

class CLandmark : public qor::ILandmark, public pzAlloc {
public:
    using TExtraInfo = CObjListImpl<qor::IString, CString, qor::String>;

    // The entrances of a landmark, in the order they were added.
    class CEntranceLocations : public qor::IEntranceLocations, public pzAlloc {
    public:
        struct TEntranceLocation {
            qor::EEntranceLocationType m_Type;
            CCoordinates m_Coordinates;
        };

        int GetCount() const override { return static_cast<int>(m_Entries.size()); }
        qor::EEntranceLocationType GetType(int index) const override;
        const qor::ICoordinates* GetCoordinates(int index) const override;
        bool Assign(const qor::IEntranceLocations& other) override;
        bool AddEntranceLocation(qor::EEntranceLocationType type, const qor::ICoordinates& coordinates) override;
        void Clear() override { m_Entries.clear(); }

        const pz::vector<TEntranceLocation>& GetEntries() const { return m_Entries; }

        // The entrance block of a landmark body:
        //   count u8 | per entry: type u8, coordinates (3 x s32 of 1e-7)
        // False for more than 255 entries, which the count cannot hold (nothing written then), or
        // at the first write not taken.
        bool SaveTo(pz::Stream& stream) const;
        // Empties the object and reads a block; false at the first read that fails.
        bool LoadFrom(pz::Stream& stream);
        // The most entries a block holds.
        static constexpr int kMaxStoredEntries = 255;

    private:
        pz::vector<TEntranceLocation> m_Entries;
    };

    // Bits of the next address detail levels, by qor::EAddressDetailLevel: 0x01 level 1, 0x02 level
    // 2, 0x04 level 5, 0x08 level 8, 0x10 level 12, 0x20 level 13, 0x40 level 7.
    using TDetailLevels = uint8;
    // The location type of a landmark that no search result made.
    static constexpr int kNoLocationType = 8;
    // The result tag of a landmark that no search filled.
    static constexpr uint8 kNoResultTag = 0xFF;

    CLandmark();
    // Initial members, then Assign(other).
    CLandmark(const CLandmark& other);
    CLandmark& operator=(const CLandmark& other);
    ~CLandmark() override;

    // Self-assignment changes nothing.
    int Assign(const qor::ILandmark& other) override;
    void Reset() override;
    int GetLandmarkId() const override { return m_nLandmarkId; }
    int GetLandmarkStoreId() const override { return m_nLandmarkStoreId; }
    int GetLandmarkStoreType() const override { return m_nLandmarkStoreId > 0 ? m_nLandmarkStoreId >> 27 : -1; }
    const CCoordinates& GetCoordinates() const override
    {
        ConvertPendingPosition();
        return m_Coordinates;
    }
    // The caller may move the landmark through the reference: the position cache is cleared.
    CCoordinates& GetCoordinates() override;
    void SetCoordinates(const qor::ICoordinates& coordinates) override;
    const qor::IEntranceLocations* GetEntrances() const override { return m_pEntrances; }
    // Null only when no entrance object can be had.
    qor::IEntranceLocations* GetEntrancesAccess() override;
    const qor::IGeographicArea* GetGeographicArea() const override { return m_pArea.get(); }
    void SetGeographicArea(const qor::IGeographicArea& area) override { SetGeographicArea(area.Type(), &area); }
    const icon::CIconContainer& GetIcon() const override { return m_Icon; }
    void SetIcon(const qor::IIcon& icon) override { m_Icon.Assign(icon); }
    const icon::CIconContainer& GetExtraIcon() const override { return m_ExtraIcon; }
    void SetExtraIcon(const qor::IIcon& icon) override { m_ExtraIcon.Assign(icon); }
    const CAddressInfo& GetAddress() const override { return m_Address; }
    CAddressInfo& GetAddress() override { return m_Address; }
    void SetAddress(const qor::IAddressInfo& address) override { m_Address.Assign(address); }
    const CString& GetName() const override { return m_Name; }
    void SetName(const qor::IString& name) override { CopyText(m_Name, name); }
    const CString& GetDescription() const override { return m_Description; }
    void SetDescription(const qor::IString& description) override { CopyText(m_Description, description); }
    const CString& GetAuthor() const override { return m_Author; }
    void SetAuthor(const qor::IString& author) override { m_Author.Assign(author); }
    int GetProviderId() const override { return m_nProviderId; }
    void SetProviderId(int id) override { m_nProviderId = id; }
    const CTime& GetTimeStamp() const override { return m_TimeStamp; }
    void SetTimeStamp(const qor::ITime& time) override { m_TimeStamp.Assign(time); }
    const CContactInfo& GetContactInfo() const override { return m_ContactInfo; }
    CContactInfo& GetContactInfo() override { return m_ContactInfo; }
    void SetContactInfo(const qor::IContactInfo& contact) override { m_ContactInfo.Assign(contact); }
    const TExtraInfo& GetExtraInfo() const override { return m_ExtraInfo; }
    TExtraInfo& GetExtraInfo() override { return m_ExtraInfo; }
    void SetExtraInfo(const qor::IList<qor::IString>& items) override { m_ExtraInfo.Assign(items); }
    int GetCategories(qor::IList<qor::ILandmarkCategory>& list) const override;

    // The coordinates in engine units (x the longitude), converted on first need.
    const pz::Vec2<int>& GetPosition() const;
    // Sets the position; the coordinates (1/3,200,000 degree per unit, the altitude kept) follow
    // when they are next read. A search fills a landmark's position for every head it compares,
    // and reads the coordinates of few.
    void SetPosition(const pz::Vec2<int>& position)
    {
        m_Position = position;
        m_bPositionPending = true;
    }
    // No position, and no cached one.
    void ResetCoordinates();
    // Out of its store: store id -1, and no position (the caller sets new coordinates next).
    void ResetLandmarkStoreId();
    static int GetLandmarkStoreType(unsigned int id) { return static_cast<int>(id >> 27); }

    // A kind outside 1 to 4 changes nothing. Another kind than the held area's replaces it by a new
    // empty area of that kind; a non-null area (of that kind) is then copied into it.
    void SetGeographicArea(qor::EGeographicAreaType kind, const qor::IGeographicArea* area);
    // The held area's stream form; null for a kind outside 1 to 4.
    pz::IStreamSerializable* GetGeographicAreaSerial() const;

    // A new empty entrance object with reference count 1; null without memory.
    static CEntranceLocations* CreateEntranceLocations();

    // The value of name in the last extra-info string beginning with prefix, -1 when absent.
    int GetCustomHexVar(const char16_t* prefix, const char16_t* name) const;
    // Moves name to the end of that string (made when missing) with value in lowercase hex;
    // 0xFFFFFFFF removes it. True.
    bool SetCustomHexVar(const char16_t* prefix, const char16_t* name, unsigned int value);
    // The rest of the first extra-info string beginning with key; empty without one.
    CString SearchExtraInfo(const char16_t* key) const;

    // The object with the capacities of its texts, extra info, address and contact info.
    int MemorySize() const;

    // The body a landmark store keeps beside the landmark's columns (id, name, description,
    // latitude, longitude, icon, category, time stamp), which it therefore leaves out:
    //
    //   var-int 2 | var-int 1 | extra icon's deduced id u32 (0xFFFFFFFF none) | altitude s32 1e-7 m
    //   | area kind var-int | the area's own form | address: 19 compressed strings | author
    //   | contact list | entrance block | extra-info count var-int | that many compressed strings
    //
    // No length, tag or terminator. False at the first write not taken (what was written stays),
    // for an area without stream form, and for more than 255 entrances.
    bool WriteBody(pz::Stream& stream) const;
    // Reads a body over what the landmark holds: the storage resets it and fills the columns
    // first. Besides (2, 1) it takes the layouts of the leading pairs (0, 1) (a rectangle, no extra
    // icon, no altitude, no kind) and any other (no extra icon). Extra-info strings are appended
    // behind those held; entrances replace those held only when the block has any. False at the
    // first read that fails, with the fields read so far changed.
    bool ReadBody(pz::Stream& stream);

    // The search result's tag; 0xFF in a landmark that no search filled.
    void SetResultTag(uint8 tag) { m_nResultTag = tag; }
    uint8 GetResultTag() const { return m_nResultTag; }

    const pz::mbuffer<unsigned char>& GetTrackData() const { return m_TrackData; }
    pz::mbuffer<unsigned char>& GetTrackData() { return m_TrackData; }

private:
    // Copies the characters text reports: its length, or up to the terminator for -1.
    static void CopyText(CString& target, const qor::IString& text);
    // The extra-info string of the custom hex variables: the last one beginning with prefix.
    int FindVariables(const char16_t* prefix) const;
    // Brings the coordinates to a position set since they were last written.
    void ConvertPendingPosition() const
    {
        if (m_bPositionPending)
            ConvertPosition();
    }
    void ConvertPosition() const;

    CString m_Name;
    CString m_Description;

public:
    // Engine-side fields without setters: the stores, the storage and the search write them.
    int m_nLandmarkStoreId = -1;

private:
    int m_nProviderId = -1;

public:
    int m_nLandmarkId = -1;

private:
    // Behind m_Position while m_bPositionPending is set.
    mutable CCoordinates m_Coordinates;
    CEntranceLocations* m_pEntrances = nullptr;
    pz::shared_ptr<qor::IGeographicArea> m_pArea;
    icon::CIconContainer m_Icon;
    icon::CIconContainer m_ExtraIcon;
    CAddressInfo m_Address;
    CString m_Author;
    CTime m_TimeStamp;
    CContactInfo m_ContactInfo;
    TExtraInfo m_ExtraInfo;
    pz::mbuffer<unsigned char> m_TrackData;
    mutable pz::Vec2<int> m_Position;

public:
    int m_nLocationType = kNoLocationType;
    // Zero at construction: a landmark no search filled reads no stale levels.
    TDetailLevels m_NextAddressDetailLevels = 0;

private:
    uint8 m_nResultTag = kNoResultTag;
    // m_Position was set and m_Coordinates not yet converted from it.
    mutable bool m_bPositionPending = false;
};

} // namespace qorImpl
