// Geometry to link path: the prepared geometry is matched section by section, and the sections
// are joined in order into one path of directed links.
#include <DBTools/DBTools.h>

#include <DBReader/LinkRoutingData.h>

#include <Platform/IO/Log.h>
#include <Platform/STL/shared_ptr.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

typedef pz::pair<unsigned int, unsigned int> TDirLink;
typedef pz::deque<TDirLink> TDirLinks;
typedef pz::deque<unsigned long> TStarts;

constexpr uint32 kPathForwardBit = 0x80000000u;
constexpr double kPathUnitsPerDegree = 3200000.0;
// Sections shorter than this are joined only directly or by one link, unless they are the last.
constexpr size_t kShortSection = 4;
constexpr int kAttempts = 4;

// value (1e-5 degree) squared in engine units.
uint64 SquaredUnits(double value)
{
    const double units = value * 1e-5 * kPathUnitsPerDegree;
    const double rounded = units < 0 ? units - 0.5 : units + 0.5;
    // The cast is undefined outside the int32 range: held at its ends there, and NaN taken as 0.
    int32 r = 0;
    if (rounded >= 2147483648.0)
        r = std::numeric_limits<int32>::max();
    else if (rounded <= -2147483649.0)
        r = std::numeric_limits<int32>::min();
    else if (rounded == rounded)
        r = int32(rounded);
    return uint64(int64(r) * int64(r));
}

bool SameLink(const TDirLink& a, const TDirLink& b)
{
    return a.first == b.first && a.second == b.second;
}

} // namespace

bool CDBTools::GenerateLinkPathFromGeometry(const pz::vector<pz::Vec2<int>>& geometry, EMatchTransportType type,
                                            pz::deque<pz::pair<unsigned int, unsigned int>>& path, double maxAngle,
                                            double maxDistance, double simplifyDistance)
{
    const char* function = PZ_FUNC_NAME;
    const auto fail = [function](int line, const char* text) {
        pz::LogHelper(pz::Log::eError, __FILE__, line, "E").LogA(text, "DBTools", function);
        return false;
    };

    pz::vector<pz::Vec2<int>> simplified, points;
    SimplifyGeometry(geometry.empty() ? nullptr : &geometry[0], int(geometry.size()), simplified, nullptr, nullptr);
    InsertTileIntersections(simplified, points);
    if (points.size() < 2)
        return fail(__LINE__, "<%s><%s> Invalid geometry size!");
    pz::shared_ptr<DBReader::TLinkRoutingDataEx> routes[3];
    for (auto& r : routes)
        r = pz::make_shared<DBReader::TLinkRoutingDataEx>(m_pReader);
    if (!routes[0] || !routes[1] || !routes[2])
        return fail(__LINE__, "<%s><%s> Could not create link read helpers!");
    const uint64 maxSqDist = SquaredUnits(maxDistance), simplifySqDist = SquaredUnits(simplifyDistance);

    // Section matching.
    const unsigned long n = points.size();
    pz::vector<pz::pair<unsigned long, unsigned long>> sections;
    pz::vector<pz::shared_ptr<TDirLinks>> sectionLinks;
    pz::vector<pz::shared_ptr<TStarts>> sectionStarts;
    pz::pair<unsigned long, unsigned long> section(0, n);
    while (section.first < section.second) {
        pz::shared_ptr<TDirLinks> links = pz::make_shared<TDirLinks>();
        if (!links)
            return fail(__LINE__, "<%s><%s> Cannot allocate new link segments container!");
        pz::shared_ptr<TStarts> starts = pz::make_shared<TStarts>();
        if (!starts)
            return fail(__LINE__, "<%s><%s> Cannot allocate new link coordinate matches container!");
        const unsigned long first = section.first;
        EMatchError r =
            MatchLinksSection(points, section, type, *links, *starts, maxAngle, maxSqDist, simplifySqDist);
        bool lastPoints = false;
        if (r == EMatchError_TooFewPoints && first + 1 == section.second && section.second == n && first > 0) {
            // Only the geometry's last point is left: its last two points are matched once more.
            --section.first;
            r = MatchLinksSection(points, section, type, *links, *starts, maxAngle, maxSqDist, simplifySqDist);
            lastPoints = true;
        }
        if (r == EMatchError_ReadFailed || r == EMatchError_TooFewPoints) {
            const pz::Vec2<int>& p = points[std::min<unsigned long>(section.first, n - 1)];
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
                .LogA("<%s><%s> Error matching segment of geometry around [ %lf, %lf ]!", "DBTools", function,
                      double(p.x) / kPathUnitsPerDegree,
                      double(p.y) / kPathUnitsPerDegree);
            return false;
        }
        if (!links->empty()) {
            if (!sections.empty() && sections.back().first == section.first && sections.back().second == section.second) {
                // The same match again: the next one starts a point further on.
                ++section.second;
            } else {
                sections.push_back(section);
                sectionLinks.push_back(links);
                sectionStarts.push_back(starts);
                if (sections.is_alloc_failed() || sectionLinks.is_alloc_failed() || sectionStarts.is_alloc_failed())
                    return fail(__LINE__, "<%s><%s> Cannot allocate new link segments container!");
            }
        } else if (section.second <= first) {
            section.second = first + 1;
        }
        if (lastPoints)
            break;
        section = pz::pair<unsigned long, unsigned long>(section.second, n);
    }

    // Connection. pathStarts[j] belongs to path[base + j]: only this call's links have starts.
    const size_t base = path.size();
    TStarts pathStarts;
    const size_t k = sections.size();
    for (size_t i = 0; i < k; ++i) {
        const pz::shared_ptr<TDirLinks>& links = sectionLinks[i];
        const pz::shared_ptr<TStarts>& starts = sectionStarts[i];
        if (!links || !starts)
            return fail(__LINE__, "<%s><%s> Invalid segment link container!");
        const auto appendFrom = [&](size_t from) {
            for (size_t j = from; j < links->size(); ++j) {
                path.push_back((*links)[j]);
                pathStarts.push_back(j < starts->size() ? (*starts)[j] : sections[i].first);
            }
        };
        if (i == 0 || pathStarts.empty()) {
            appendFrom(0);
            continue;
        }
        size_t overlap = links->size();
        for (size_t j = 0; j < links->size() && overlap == links->size(); ++j)
            if (SameLink((*links)[j], path.back()))
                overlap = j;
        if (overlap < links->size()) {
            appendFrom(overlap + 1);
            continue;
        }

        const bool isLast = i + 1 == k;
        const bool shortSection = links->size() < kShortSection;
        const unsigned long nextStart = starts->empty() ? sections[i].first : (*starts)[0];
        // Links taken off the path's end while trying, put back when the section is dropped.
        TDirLinks removed;
        TStarts removedStarts;
        bool connected = false;
        for (int attempt = 0; attempt < kAttempts;) {
            TDirLink last = path.back(), next = (*links)[0];
            pz::pair<unsigned long, unsigned long> range(pathStarts.back(), nextStart);
            const unsigned long lastStart = pathStarts.back();
            // The connection sees only this call's links, and of them only the four a detour cut
            // reaches: the caller's links stay. The path is rebuilt from what it leaves.
            const size_t before = path.size();
            const size_t from = before - std::min<size_t>(4, before - base);
            TDirLinks joined;
            for (size_t t = from; t < before; ++t)
                joined.push_back(path[t]);
            if (ConnectSegments(last, next, type, joined, routes[0].get(), routes[1].get(), routes[2].get(), points,
                                range, shortSection && !isLast)) {
                // The old links still in place: a detour cut keeps only a prefix of them.
                size_t kept = 0;
                while (kept < joined.size() && from + kept < before && SameLink(joined[kept], path[from + kept]))
                    ++kept;
                path.erase(path.begin() + (from + kept), path.end());
                while (pathStarts.size() > from + kept - base)
                    pathStarts.pop_back();
                for (size_t t = kept; t < joined.size(); ++t) {
                    path.push_back(joined[t]);
                    pathStarts.push_back(lastStart);
                }
                appendFrom(0);
                connected = true;
                break;
            }
            if (shortSection && !isLast)
                break;
            // A start must stay for the next attempt's range.
            if (path.size() < 2 || pathStarts.size() < 2)
                break;
            removed.push_back(path.back());
            removedStarts.push_back(pathStarts.back());
            path.pop_back();
            pathStarts.pop_back();
            ++attempt;
        }
        if (connected)
            continue;
        if (shortSection) {
            for (size_t j = removed.size(); j-- > 0;) {
                path.push_back(removed[j]);
                pathStarts.push_back(removedStarts[j]);
            }
            continue;
        }
        const TDirLink& previous = sectionLinks[i - 1]->back();
        const TDirLink& first = (*links)[0];
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> Error connecting link segments between [%u,%u] - [%u,%u]", "DBTools", function,
                  previous.first & ~kPathForwardBit, previous.second,
                  first.first & ~kPathForwardBit, first.second);
        return false;
    }
    return !pathStarts.empty();
}
