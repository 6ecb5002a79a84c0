#pragma once
// Stand-in for the landmark store manager until it lands here: made at start-up and owned by the
// SDK, with the store ids the map's landmarks carry. Its owner replaces the body in this file.
#include <API/LandmarkStoreManager.h>
#include <Platform/Math/Envelope.h>

namespace qorImpl {

// One landmark store as the map view's debug tools reach it.
class CLandmarkStore {
public:
    virtual ~CLandmarkStore() = default;
    // Fills the store with count random landmarks named after text inside envelope (engine
    // units); empty in this build: -4, nothing changed.
    virtual int GenerateRandomData(const char16_t* text, unsigned count, const pz::Envelope<int>& envelope)
    {
        (void)text, (void)count, (void)envelope;
        return -4;
    }
    // Raised by each GetLandmarkStore, lowered by ReleaseLandmarkStore.
    int m_useCount = 0;
};

class CLandmarkStoreMgr : public qor::ILandmarkStoreManager {
public:
    CLandmarkStoreMgr() = default;
    virtual ~CLandmarkStoreMgr() = default;
    // Prepares the stores; false on failure.
    virtual bool Init() { return true; }

    // The id of the store of a kind: the kind in bits 27 and up.
    static int GetLandmarkStoreId(qor::ELandmarkStoreType type) { return int(unsigned(type) << 27); }
    // The store of address points.
    static int GetAddressLandmarkStoreId() { return 0x10000000; }
    // The store of that id with its use count raised; null when there is none (no stores yet).
    virtual CLandmarkStore* GetLandmarkStore(int storeId)
    {
        (void)storeId;
        return nullptr;
    }
    // Gives back one use of store: its count is lowered while above zero.
    virtual void ReleaseLandmarkStore(CLandmarkStore* store)
    {
        if (store && store->m_useCount > 0)
            --store->m_useCount;
    }
};

} // namespace qorImpl
