#pragma once
// The SDK's one registry of landmark stores: the start-up scan of the landmarks folder, the user
// stores it creates, registers, lends and removes, the read-only store of the map's points of
// interest, and the store listeners every change reaches, synchronously. Made at start-up and owned
// by the SDK; API thread only, under the SDK lock, no lock of its own.
#include <API/LandmarkStoreManager.h>
#include <API/List.h>
#include <API/Listener.h>
#include <Engine/ApiImpl/LandmarkStoreBase.h>
#include <Engine/ApiImpl/LandmarkStoreImpl.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

namespace qorImpl {

class CLandmarkStoreMgr : public qor::ILandmarkStoreManager, public qor::ILandmarkStoreEnumerator {
public:
    using TStore = pz::shared_ptr<CLandmarkStoreBase>;
    using TStores = pz::vector<TStore>;

    static constexpr int kMapPoisStoreId = 0x18000000;
    static constexpr int kAddressStoreId = 0x10000000;
    static constexpr int kCitiesStoreId = 0x20000000;

    CLandmarkStoreMgr() = default;
    ~CLandmarkStoreMgr() override;
    CLandmarkStoreMgr(const CLandmarkStoreMgr&) = delete;
    CLandmarkStoreMgr& operator=(const CLandmarkStoreMgr&) = delete;

    // Registers every store file of the landmarks folder under both application paths, then adds
    // the map POI store; false (and no POI store) when the folder cannot be listed.
    virtual bool Init();

    // ---- the interface
    int CreateLandmarkStore(const qor::IString& name, int zoomLevel, const qor::IString* folder) override;
    int RegisterLandmarkStore(const qor::IString& name, const qor::IString& path) override;
    int RemoveLandmarkStore(int storeId) override;
    qor::ILandmarkStoreEnumerator* Enumerator() override { return this; }
    int GetLandmarkStoreType(int storeId) const override { return GetLandmarkStoreTypeFromId(storeId); }
    // The store with its use count raised; null for an unknown id.
    CLandmarkStoreBase* GetLandmarkStore(int storeId) override;
    // Lowers the use count GetLandmarkStore raised, never below 0; null is accepted.
    void ReleaseLandmarkStore(qor::ILandmarkStore* store) override;
    // A handle with neither a pointer nor a living listener is ignored; one entry per listener.
    // 0, or -14 without memory.
    int AddListener(qor::Listener<qor::ILandmarkStoreListener> listener) override;
    void RemoveListener(qor::Listener<qor::ILandmarkStoreListener> listener) override;
    int GetMapPoisLandmarkStoreId() const override { return kMapPoisStoreId; }
    int GetAddressLandmarkStoreId() const override { return kAddressStoreId; }
    int GetCitiesLandmarkStoreId() const override { return kCitiesStoreId; }
    // The registered stores by ascending id.
    int Count() const override { return static_cast<int>(m_Stores.size()); }
    int GetId(int index) const override;
    const qor::IString* GetName(int index) const override;

    // ---- the engine's
    // Inserts an opened store at its id's place: 0, -5 for a taken name or id, -14 without memory.
    int AddLandmarkStore(TStore store);
    // Opens the store file at path (renamed to a non-null name) and inserts it: its id or the failure,
    // logged; the file stays where it is.
    int RegisterLandmarkStore(const char16_t* path, const char16_t* name);
    // Takes the store out of the registry, its file left; false for null or an unregistered store.
    bool UnregisterLandmarkStore(qor::ILandmarkStore* store);
    // The registered store named exactly name, or null.
    CLandmarkStoreBase* ExistName(const char16_t* name) const;
    // The entry of the store with id, or null.
    const TStore* GetLandmarkStoreInfo(int storeId) const;
    // Calls the listeners for a change of kind (0 to 9) in the store, at once.
    virtual void NotifyLandmarkStoreUpdated(int storeId, int kind, int id);
    virtual void NotifyLandmarkStoreUpdated(int storeId, int kind, const qor::List<int>& ids);
    // Whether a registered listener is there to call.
    virtual bool HasNotificationTarget() const;

    // The id of a store type: the type in bits 27 and up.
    static int GetLandmarkStoreId(qor::ELandmarkStoreType type) { return int(unsigned(type) << 27); }
    // The type of a store id.
    static int GetLandmarkStoreTypeFromId(int storeId) { return storeId >> 27; }
    // The user store a lent store is, or null for the map POI store (still lent: give it back).
    static CLandmarkStore* UserStore(CLandmarkStoreBase* store)
    {
        return store != nullptr && store->GetLandmarkStoreType() == 1 ? static_cast<CLandmarkStore*>(store) : nullptr;
    }

private:
    struct TListenerEntry {
        qor::Listener<qor::ILandmarkStoreListener> handle;
        uint64 key = 0;
        // The last notification begun when the entry came: it hears only later ones.
        uint64 since = 0;
        // Removed while a notification walked: dropped when the outermost walk ends.
        bool removed = false;
    };
    using TListeners = pz::vector<TListenerEntry>;
    using TCall = void (*)(qor::ILandmarkStoreListener&, int storeId, int id, const qor::List<int>* ids);

    // The first entry whose store id is not below storeId.
    TStore* LowerBound(int storeId);
    TListenerEntry* ListenerAt(uint64 key);
    void Notify(int storeId, int id, const qor::List<int>* ids, TCall call);
    // Erases the entry; while a notification runs the store is kept until no walk can be inside it.
    void EraseStore(TStore* entry);
    void DropRetired();

    TStores m_Stores;
    TListeners m_Listeners;
    // Stores removed from inside a notification, whose own operation may still be running.
    TStores m_Retired;
    uint32 m_nWalkDepth = 0;
    uint64 m_nSerial = 0;
};

} // namespace qorImpl
