#pragma once
// The API marker collection: a handle on a marker collection core. Stands in until the
// collection's own operations come: here is only what the point tiles hand to the application's
// marker drawing, a handle sharing the core.
#include <API/MarkerCollection.h>
#include <Engine/ApiImpl/MarkerCollectionCore.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>

#include <utility>

namespace qorImpl {

class CMarkerCollection : public qor::IMarkerCollection, public pzAlloc {
public:
    explicit CMarkerCollection(pz::shared_ptr<CMarkerCollectionCore> core = pz::shared_ptr<CMarkerCollectionCore>())
        : m_core(std::move(core))
    {
    }
    // Shares the other's core; -15 for a collection of another kind.
    int Assign(const qor::IMarkerCollection& other) override
    {
        const CMarkerCollection* own = dynamic_cast<const CMarkerCollection*>(&other);
        if (!own)
            return -15;
        m_core = own->m_core;
        return 0;
    }
    void Release() override { delete this; }
    // Empty for a collection without a core.
    const pz::shared_ptr<CMarkerCollectionCore>& GetCore() const { return m_core; }

private:
    pz::shared_ptr<CMarkerCollectionCore> m_core;
};

} // namespace qorImpl
