#pragma once
// A landmark for the API tests until the engine's landmarks exist: a name and a position.
#include <API/Landmark.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/ListImpl.h>

namespace qortest {

class FakeLandmark : public qor::ILandmark {
public:
    int Assign(const qor::ILandmark& other) override
    {
        m_Name.Assign(other.GetName());
        other.GetCoordinates(m_Coordinates);
        return 0;
    }
    const qor::IString& GetName() const override { return m_Name; }
    void SetName(const qor::IString& name) override { m_Name.Assign(name); }
    void GetCoordinates(qor::ICoordinates& out) const override { out.Assign(m_Coordinates); }
    void SetCoordinates(const qor::ICoordinates& coordinates) override { m_Coordinates.Assign(coordinates); }
    const qor::IGeographicArea* GetGeographicArea() const override { return m_pArea; }
    const qor::IList<qor::IString>& GetExtraInfo() const override { return m_ExtraInfo; }

    qorImpl::CString m_Name;
    qorImpl::CCoordinates m_Coordinates;
    const qor::IGeographicArea* m_pArea = nullptr; // not owned
    qorImpl::CObjListImpl<qor::IString, qorImpl::CString, qor::String> m_ExtraInfo;
};

} // namespace qortest
