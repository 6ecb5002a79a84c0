#include <Engine/ApiImpl/LandmarkStoreBase.h>

#include <Engine/ApiImpl/LandmarkImpl.h>

namespace qorImpl {

CLandmarkStoreBase::CLandmarkStoreBase(const char16_t* name) { m_Header.m_Name.Assign(name ? name : u"", -1); }

int CLandmarkStoreBase::Release()
{
    if (m_nUseCount > 0)
        --m_nUseCount;
    return static_cast<int>(m_nUseCount);
}

bool CLandmarkStoreBase::CheckName(const char16_t* name)
{
    if (!name)
        return true;
    for (; *name; ++name) {
        const char16_t c = *name;
        // The C0 controls (tab among them), DEL and the C1 controls (NEL among them).
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            return false;
        switch (c) {
        case u'\\':
        case u':':
        case u'*':
        case u'?':
        case u'"':
        case u'<':
        case u'>':
        case u'|': return false;
        default: break;
        }
    }
    return true;
}

bool CLandmarkStoreBase::IsInstance(const CLandmark& landmark) const
{
    const qor::ILandmark& api = landmark;
    return api.GetLandmarkStoreId() == GetLandmarkStoreId();
}

const qor::IString& GetLandmarkName(const qor::ILandmark& landmark) { return landmark.GetName(); }

const qor::IString& GetLandmarkHouseNumber(const qor::ILandmark& landmark)
{
    return landmark.GetAddress().GetFieldName(qor::AF_StreetNumber);
}

} // namespace qorImpl
