#pragma once
// A marker for the API tests until the engine's markers exist: it keeps its name and the points
// added to it, copies through Assign and deletes itself at Release; a count of the live ones
// shows leaks and double frees.
#include <API/Coordinates.h>
#include <API/Marker.h>
#include <API/String.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace qortest {

class FakeMarker : public qor::IMarker {
public:
    struct Point {
        double latitude, longitude, altitude;
        int index, part;
    };

    FakeMarker() { ++Counter(); }
    ~FakeMarker() override { --Counter(); }
    int Assign(const qor::IMarker& other) override
    {
        const FakeMarker& o = static_cast<const FakeMarker&>(other);
        m_Name = o.m_Name;
        m_Points = o.m_Points;
        return 0;
    }
    bool Equals(const qor::IMarker& other) const override { return &other == this; }
    long long GetId() const override { return reinterpret_cast<long long>(this); }
    int GetPartCount() const override { return 0; }
    int DelPart(int) override { return -12; }
    int GetCoordinates(qor::IList<qor::ICoordinates>&, int) const override { return -12; }
    void GetArea(qor::IRectangleGeographicArea&) const override {}
    void GetArea(qor::IRectangleGeographicArea&, int) const override {}
    int DelCoordinate(int, int) override { return -12; }
    int UpdCoordinate(const qor::ICoordinates&, int, int) override { return -12; }
    qor::String GetName() const override { return qor::String(m_Name.c_str()); }
    int SetName(const qor::IString& name) override
    {
        m_Name = name.ConvertToString(0, -1);
        return 0;
    }
    int SetName(const char* name) override
    {
        m_Name = name ? name : "";
        return 0;
    }
    void Release() override { delete this; }
    int AddCoordinate(const qor::ICoordinates& p, int index, int part) override
    {
        m_Points.push_back({p.GetLatitude(), p.GetLongitude(), p.GetAltitude(), index, part});
        return 0;
    }

    int SetCoordinates(const qor::IList<qor::ICoordinates>& points, int part) override
    {
        m_Points.erase(std::remove_if(m_Points.begin(), m_Points.end(), [part](const Point& p) { return p.part == part; }),
                       m_Points.end());
        for (int i = 0, n = points.GetCount(); i < n; ++i)
            if (const qor::ICoordinates* p = points.GetItem(i))
                m_Points.push_back({p->GetLatitude(), p->GetLongitude(), p->GetAltitude(), i, part});
        return m_SetResult;
    }
    int m_SetResult = 0;

    static int Live() { return Counter().load(); }

    static std::atomic<int>& Counter()
    {
        // atomic: a result holding markers may be freed on the transfer thread that answered it
        static std::atomic<int> live{0};
        return live;
    }

    std::string m_Name;
    std::vector<Point> m_Points;
};

} // namespace qortest
