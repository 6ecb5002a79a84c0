#pragma once
// A route object with a terrain profile of the test's making, for the map view's terrain profile
// picture: elevations linear between knots (distance, metres), the extremes and totals as given,
// the four section lists as given (each handed out as a new list that counts itself), the length
// in two distance parts, and positions 100 engine units a metre along x. Any query can be made to
// fail. The map view reaches it through the engine's API route (qorImpl::CRoute).
#include <API/RouteTerrainProfile.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/Navigation/RouteSys.h>

#include <Platform/STL/shared_ptr.h>

#include <set>
#include <utility>
#include <vector>

namespace qortest {

// A section list that counts the lists alive, so that a test sees each one given back.
template <class T> class CountedSectionList : public qorImpl::CListImpl<T, T> {
public:
    CountedSectionList() { ++Alive(); }
    ~CountedSectionList() override { --Alive(); }
    static int& Alive()
    {
        static int alive = 0;
        return alive;
    }
};

// What a test sets on its route; a live route is not assignable, its values are.
struct TerrainProfileValues {
    uint32 length = 10000;
    uint32 restrictedLength = 2500;
    bool hasProfile = true;
    std::vector<std::pair<double, float>> knots;
    float minElevation = 0.0f, maxElevation = 0.0f, totalUp = 0.0f, totalDown = 0.0f;
    float intervalUp = 0.0f, intervalDown = 0.0f;
    int samplesError = 0;
    bool elevationAvailable = true;
    bool intervalAvailable = true;
    std::set<int> unplaceable;
    // A list that is absent gives -14 and null, as a profile that cannot make it.
    struct {
        bool climbs = true, surfaces = true, roadTypes = true, steeps = true;
    } lists;
    std::vector<qor::ClimbSection> climbs;
    std::vector<qor::SurfaceSection> surfaces;
    std::vector<qor::RoadTypeSection> roadTypes;
    std::vector<qor::SteepSection> steeps;
    mutable int steepCategoriesAsked = -1;
};

class TerrainProfileRoute : public CRouteSys, public TerrainProfileValues {
public:
    static pz::shared_ptr<TerrainProfileRoute> Make() { return pz::make_shared<TerrainProfileRoute>(); }
    // Back to the values of a new route.
    void Reset() { static_cast<TerrainProfileValues&>(*this) = TerrainProfileValues(); }

    // --- the route ---
    TTimeDistance GetTimeDistance(bool remaining) const override
    {
        (void)remaining;
        TTimeDistance td;
        td.unrestrictedDistance = length - restrictedLength;
        td.restrictedDistance = restrictedLength;
        return td;
    }
    const qor::IRouteTerrainProfile* GetTerrainProfile() const override { return hasProfile ? this : nullptr; }
    int GetPositionOnRoute(int distance, pz::Vec2<int>& position, int fromLink, bool byDistance,
                           pz::pair<uint32, uint32>* linkInfo) const override
    {
        (void)fromLink, (void)byDistance, (void)linkInfo;
        if (distance < 0 || uint32(distance) > length || unplaceable.count(distance))
            return -12;
        position = pz::Vec2<int>(distance * 100, 1600000);
        return 0;
    }

    // --- its terrain profile ---
    float GetMinElevation() const override { return minElevation; }
    float GetMaxElevation() const override { return maxElevation; }
    float GetTotalUp() const override { return totalUp; }
    float GetTotalDown() const override { return totalDown; }
    int GetTotalUp(int from, int to, float& up) const override { return Between(from, to, up, intervalUp); }
    int GetTotalDown(int from, int to, float& down) const override { return Between(from, to, down, intervalDown); }
    int GetElevationSamples(int count, qor::IList<float>& samples, float& step) const override
    {
        if (samplesError != 0)
            return samplesError;
        for (const float e : Samples(count))
            samples.AppendItem(e);
        step = count > 1 ? float(length) / float(count - 1) : 0.0f;
        return 0;
    }
    int GetElevation(int distance, float& elevation) const override
    {
        if (!elevationAvailable || distance < 0 || uint32(distance) > length)
            return -12;
        elevation = ElevationAt(double(distance));
        return 0;
    }
    int GetClimbSections(qor::IList<qor::ClimbSection>*& out) const override { return Hand(climbs, out); }
    int GetSurfaceSections(qor::IList<qor::SurfaceSection>*& out) const override { return Hand(surfaces, out); }
    int GetRoadTypeSections(qor::IList<qor::RoadTypeSection>*& out) const override { return Hand(roadTypes, out); }
    int GetSteepSections(const qor::IList<float>& categories, qor::IList<qor::SteepSection>*& out) const override
    {
        steepCategoriesAsked = categories.GetCount();
        return Hand(steeps, out);
    }

    // The count elevations evenly spread from 0 to the route's length.
    std::vector<float> Samples(int count) const
    {
        std::vector<float> out;
        for (int k = 0; k < count; ++k)
            out.push_back(ElevationAt(count > 1 ? double(length) * k / (count - 1) : 0.0));
        return out;
    }
    float ElevationAt(double d) const
    {
        if (knots.empty())
            return 0.0f;
        if (d <= knots.front().first)
            return knots.front().second;
        for (size_t i = 1; i < knots.size(); ++i)
            if (d <= knots[i].first) {
                const auto& a = knots[i - 1];
                const auto& b = knots[i];
                return float(a.second + (b.second - a.second) * (d - a.first) / (b.first - a.first));
            }
        return knots.back().second;
    }


private:
    int Between(int from, int to, float& out, float value) const
    {
        if (!intervalAvailable)
            return -1;
        if (to < from || from < 0 || uint32(to) > length)
            return -15;
        out = value;
        return 0;
    }
    template <class T> int Hand(const std::vector<T>& sections, qor::IList<T>*& out) const
    {
        const bool given = std::is_same<T, qor::ClimbSection>::value       ? lists.climbs
                           : std::is_same<T, qor::SurfaceSection>::value  ? lists.surfaces
                           : std::is_same<T, qor::RoadTypeSection>::value ? lists.roadTypes
                                                                          : lists.steeps;
        if (!given)
            return out = nullptr, -14;
        auto* list = new CountedSectionList<T>();
        for (const T& section : sections)
            list->AppendItem(section);
        out = list;
        return 0;
    }
};

} // namespace qortest
