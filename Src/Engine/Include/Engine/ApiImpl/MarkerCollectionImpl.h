#pragma once
// The API object behind qor::MarkerCollection: a thin handle on a CMarkerCollectionCore that
// several handles may share. So far only what marker matches and the point tiles need of it: the
// handle, sharing and the core; the collection's own operations land here with the collections.
#include <API/MarkerCollection.h>
#include <Engine/ApiImpl/MarkerCollectionCore.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>

#include <utility>

namespace qorImpl {

class CMarkerCollection : public qor::IMarkerCollection, public pzAlloc {
public:
    // An empty handle (no core).
    CMarkerCollection() = default;
    explicit CMarkerCollection(pz::shared_ptr<CMarkerCollectionCore> core) : m_core(std::move(core)) {}
    CMarkerCollection(const CMarkerCollection& other) : m_core(other.m_core) {}
    CMarkerCollection& operator=(const CMarkerCollection& other);
    // The last handle of a core empties it first, so that no marker keeps listing a dead collection.
    ~CMarkerCollection() override;

    // Shares other's core; -15 for a collection of another kind.
    int Assign(const qor::IMarkerCollection& other) override;
    void Release() override { delete this; }

    // Possibly empty.
    const pz::shared_ptr<CMarkerCollectionCore>& GetCore() const { return m_core; }

private:
    void Drop();

    pz::shared_ptr<CMarkerCollectionCore> m_core;
};

} // namespace qorImpl
