#pragma once
// What every landmark store is built on (the user store over its file, the read-only store over
// the map's points of interest): the header record its file keeps in the HEAD row, the count of
// lendings, the test of store names and whether a landmark is one of the store's. A searchable
// dataset first, then the API's store.
#include <API/Landmark.h>
#include <API/LandmarkStore.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/Searching/SearchLocationDataset.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Types.h>

namespace qorImpl {

class CLandmark;

// The HEAD row of a store file; the storage reads it in when the file opens and writes it back.
struct TLmkStoreHeader {
    // The store type << 27 and a per-store part, set by the derived store; -1 until then.
    int32 m_nId = -1;
    // Column name.
    CString m_Name;
    // Column qt: the quadtree level at which the storage indexes positions.
    int32 m_nStorageTileLevel = 5;
    // Columns uid and access, carried from and to the file.
    int32 m_nUid = -1;
    int32 m_nAccess = 0;
};

class CLandmarkStoreBase : public ISearchLocationDataset, public qor::ILandmarkStore, public pzAlloc {
public:
    // The header with name; no lending.
    explicit CLandmarkStoreBase(const char16_t* name);

    // After the dataset's slots: these three of the store's, then Init.
    int GetLandmarkStoreId() const override { return m_Header.m_nId; }
    const CString& GetLandmarkStoreName() const override { return m_Header.m_Name; }
    // One lending given back; 0 when there was none. The store stays: the manager owns it.
    int Release() override;
    // Opens the store's file (create: makes a new one); a non-null name then replaces the store
    // name. 0, or a negative code.
    virtual int Init(bool create, const char16_t* name) = 0;

    // Whether name can name a store: none of U+0001 to U+001F, \ : * ? " < > |, U+007F and U+0080
    // to U+009F. The empty name (and null) passes; so do "/" and ".", which the manager refuses in
    // the names of new stores itself.
    static bool CheckName(const char16_t* name);
    // Whether the landmark's store id (its own answer) is the store's (this store's answer).
    bool IsInstance(const CLandmark& landmark) const;

    // A lending by the manager or a browse session; no lock, as the store's other users.
    void IncUseCount() { ++m_nUseCount; }
    uint32 GetUseCount() const { return m_nUseCount; }
    // The record the storage reads the HEAD row into and writes back from.
    TLmkStoreHeader& GetHeader() { return m_Header; }
    const TLmkStoreHeader& GetHeader() const { return m_Header; }

protected:
    TLmkStoreHeader m_Header;

private:
    uint32 m_nUseCount = 0;
};

// The landmark's name.
const qor::IString& GetLandmarkName(const qor::ILandmark& landmark);
// The streetNumber field of the landmark's address; empty when the address has none.
const qor::IString& GetLandmarkHouseNumber(const qor::ILandmark& landmark);

} // namespace qorImpl
