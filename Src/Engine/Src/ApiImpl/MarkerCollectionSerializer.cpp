#include <Engine/ApiImpl/MarkerCollectionSerializer.h>

namespace qorImpl {

TDeserializer::TDeserializer(pz::shared_ptr<CMarkerCollectionCore> core) : m_pCore(core) {}

TDeserializer::~TDeserializer()
{
    if (m_pCurrent)
        m_pCurrent->Release();
}

bool TDeserializer::begin(bool&)
{
    if (!m_pCore)
        return false;
    // A new marker with a core of its own: what a file holds never shares data with live markers.
    qor::IMarker* made = qor::ApiFactory<qor::IMarker>(static_cast<const qor::IMarker*>(nullptr));
    if (!made)
        return false;
    if (m_pCurrent)
        m_pCurrent->Release();
    m_pCurrent = made;
    m_Type = 0;
    m_Name.SetString(u"");
    return true;
}

bool TDeserializer::map(pz::StructDecoder& d)
{
    TDeserializer* self = this;
    return d.add<int32>(1, m_Type) && d.add<pz::StringW>(2, m_Name) &&
           d.add_struct<qor::IMarker>(
               3, *m_pCurrent, [self](pz::StructDecoder& n, qor::IMarker& m) { return self->MapMarker(n, m); },
               [self](qor::IMarker& m) { return self->EndMarker(m); },
               [self](qor::IMarker& m, bool& skip) { return self->BeginMarker(m, skip); });
}

bool TDeserializer::end()
{
    m_pCore->SetType(m_Type);
    m_pCore->SetName(m_Name);
    return true;
}

} // namespace qorImpl

namespace pz {

template class _CBMainStructDecoderRef<qorImpl::TDeserializer>;

} // namespace pz
