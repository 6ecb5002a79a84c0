#include <Engine/ApiImpl/MarkerCollectionImpl.h>

#include <Engine/ApiImpl/MarkerCollectionCore.h>

namespace qorImpl {

CMarkerCollection::~CMarkerCollection() { Drop(); }

CMarkerCollection& CMarkerCollection::operator=(const CMarkerCollection& other)
{
    if (m_core != other.m_core) {
        pz::shared_ptr<CMarkerCollectionCore> next = other.m_core;
        Drop();
        m_core = std::move(next);
    }
    return *this;
}

int CMarkerCollection::Assign(const qor::IMarkerCollection& other)
{
    const CMarkerCollection* o = dynamic_cast<const CMarkerCollection*>(&other);
    if (!o)
        return -15;
    *this = *o;
    return 0;
}

void CMarkerCollection::Drop()
{
    if (m_core && m_core.use_count() == 1)
        m_core->DeleteAllMarkers();
    m_core.reset();
}

} // namespace qorImpl
