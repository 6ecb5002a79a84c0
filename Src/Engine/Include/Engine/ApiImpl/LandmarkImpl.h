#pragma once
// The engine's landmark: a named place with its description, icon, address, contact information,
// coordinates, "key = value" extra information and the ids of its provider, store and itself.
// Until the landmarks land here it holds only what the map database fills; its owner completes
// this file.
#include <Engine/ApiImpl/AddressInfoImpl.h>
#include <Engine/ApiImpl/ContactInfoImpl.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Icon/IconContainer.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>

namespace qorImpl {

class CLandmark : public pzAlloc {
public:
    CLandmark() = default;
    CLandmark(const CLandmark&) = delete;
    CLandmark& operator=(const CLandmark&) = delete;

    void SetName(const pz::StringW& name) { m_Name = name; }
    const pz::StringW& GetName() const { return m_Name; }
    void SetDescription(const pz::StringW& description) { m_Description = description; }
    const pz::StringW& GetDescription() const { return m_Description; }
    // Holds a copy of icon.
    void SetIcon(const qor::IIcon& icon) { m_Icon.Assign(icon); }
    const icon::CIconContainer& GetIcon() const { return m_Icon; }
    void SetAddress(const qor::IAddressInfo& address) { m_Address.Assign(address); }
    const CAddressInfo& GetAddress() const { return m_Address; }
    void SetContactInfo(const qor::IContactInfo& contact) { m_Contact.Assign(contact); }
    const CContactInfo& GetContactInfo() const { return m_Contact; }
    void SetCoordinates(const CCoordinates& coordinates) { m_Coordinates = coordinates; }
    const CCoordinates& GetCoordinates() const { return m_Coordinates; }
    // Appended to by the landmark's makers.
    pz::vector<pz::StringW>& GetExtraInfo() { return m_ExtraInfo; }
    const pz::vector<pz::StringW>& GetExtraInfo() const { return m_ExtraInfo; }

    // The position in internal integer map coordinates.
    void SetPosition(const pz::Vec2<int>& position) { m_Position = position; }
    const pz::Vec2<int>& GetPosition() const { return m_Position; }
    // The search result's tag; 0xFF in a landmark that no search filled.
    void SetResultTag(uint8 tag) { m_nResultTag = tag; }
    uint8 GetResultTag() const { return m_nResultTag; }

    void SetProviderId(int id) { m_nProviderId = id; }
    int GetProviderId() const { return m_nProviderId; }
    void SetLandmarkStoreId(int id) { m_nStoreId = id; }
    int GetLandmarkStoreId() const { return m_nStoreId; }
    // The kind of its store: the store id's bits 27 and up (1 landmark stores, 3 the map's points
    // of interest).
    int GetLandmarkStoreType() const { return int(unsigned(m_nStoreId) >> 27); }
    // No store yet: the store it is added to gives it its id.
    void ResetLandmarkStoreId() { m_nStoreId = 0; }
    void SetLandmarkId(int id) { m_nLandmarkId = id; }
    int GetLandmarkId() const { return m_nLandmarkId; }

private:
    pz::StringW m_Name;
    pz::StringW m_Description;
    icon::CIconContainer m_Icon;
    CAddressInfo m_Address;
    CContactInfo m_Contact;
    CCoordinates m_Coordinates;
    pz::vector<pz::StringW> m_ExtraInfo;
    int m_nProviderId = 0;
    int m_nStoreId = 0;
    int m_nLandmarkId = 0;
    pz::Vec2<int> m_Position;
    uint8 m_nResultTag = 0xFF;
};

} // namespace qorImpl
