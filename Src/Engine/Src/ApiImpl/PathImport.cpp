// Paths from track files (the geographic codecs, or text with one coordinate pair a line) and
// from the route bookmarks' waypoint track records.
#include <Engine/ApiImpl/PathImpl.h>

#include <Engine/ApiImpl/DataBufferImpl.h>
#include <EventSource/GeoParser/GeographicFile.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Threads/ThreadsPool.h>

#include <cmath>
#include <cstring>

namespace qorImpl {

namespace {

using TCoordinateList = CPath::TCoordinateList;
using TNotifier = ProgressListenerTemplate<qor::Listener<qor::IProgressListener>>;

constexpr double kTrackUnitsPerDegree = 3200000.0;

const char* const kTrackNames[] = {"GPX Track",     "KML Track",       "NMEA Track",
                                   "GeoJSON Track", "LatLonTxt Track", "LonLatTxt Track"};

pz::shared_ptr<TCoordinateList> NewList()
{
    TCoordinateList* list = new TCoordinateList();
    if (!list)
        return {};
    return pz::shared_ptr<TCoordinateList>(list, [](TCoordinateList* held) { held->Release(); });
}

// A path that shares list, with waypoints and the name when given; null when memory runs out.
CPath* NewPath(TCoordinateList& list, const CListImpl<int, int>& waypoints, const CString* name = nullptr)
{
    int result = 0;
    CPath* path = CPath::Make(list, &waypoints, true, result);
    if (path && name && path->SetName(*name) != 0) {
        path->Release();
        return nullptr;
    }
    return path;
}

// The buffer's bytes in place: through the engine's buffer when it is one, else over its bytes.
void AttachData(const qor::IDataBuffer& data, pz::BinMem& mem)
{
    if (const auto* own = dynamic_cast<const CDataBuffer*>(&data)) {
        own->AttachTo(mem);
        return;
    }
    const int size = data.GetSize();
    mem.Open(const_cast<void*>(data.GetBytes()), size > 0 ? static_cast<unsigned long>(size) : 0ul, false);
}

geoparser::DecoderSettings Flags(bool extra, bool tracks, bool waypoints, bool trackPoints, bool waypointList,
                                 bool routes)
{
    geoparser::DecoderSettings s;
    s.m_readExtraData = extra;
    s.m_tracksAsList = tracks;
    s.m_waypointsAsPoints = waypoints;
    s.m_trackPointsAsPoints = trackPoints;
    s.m_waypointsAsList = waypointList;
    s.m_routes = routes;
    return s;
}

// One decoding of the whole stream: track (or route) points to result, waypoints to waypoints.
int DecodeWith(geoparser::EFileType type, const geoparser::DecoderSettings& settings, pz::BinMem& data,
               TCoordinateList& result, TCoordinateList& waypoints, TNotifier& progress, int& lastPercent)
{
    geoparser::TDecodeCallback callback = [&](geoparser::EGenericType kind, void* item, int percent) {
        if ((kind == geoparser::Point || kind == geoparser::RoutePoint) && item) {
            const auto& point = *static_cast<const geoparser::TPoint*>(item);
            const geoparser::TCoordinate& c = point.m_coordinate;
            const CCoordinates coordinate(c.m_position, c.m_extraData ? c.m_extraData->m_altitude : 0.0);
            // A point the list cannot take is lost; the decoding goes on with the others.
            if (point.m_pointKind == 0)
                result.AppendItem(coordinate);
            else if (point.m_pointKind == 1)
                waypoints.AppendItem(coordinate);
        }
        if (percent != lastPercent) {
            progress.NotifyProgress(percent);
            lastPercent = percent;
        }
        return true;
    };
    const pz::shared_ptr<geoparser::IGeographicFileDecoder> decoder =
        geoparser::IGeographicFileDecoder::CreateDecoder(callback, type, settings);
    data.SeekStart();
    if (!decoder || !decoder->Decode(data, nullptr))
        return -15;
    return 0;
}

int DecodeFile(int format, pz::BinMem& data, TCoordinateList& result, TNotifier& progress)
{
    pz::shared_ptr<TCoordinateList> waypoints = NewList();
    if (!waypoints)
        return -15;
    int lastPercent = 0;
    static const geoparser::EFileType kTypes[] = {geoparser::GPX, geoparser::KML, geoparser::NMEA, geoparser::GeoJSON};
    const geoparser::DecoderSettings settings =
        format == 1 ? Flags(true, false, false, true, false, false) : Flags(true, false, true, true, false, false);
    if (const int r = DecodeWith(kTypes[format], settings, data, result, *waypoints, progress, lastPercent))
        return r;
    if (format != 0 || result.GetCount() > 0)
        return 0;
    // A GPX file without track points: its route points, else its waypoints.
    const geoparser::DecoderSettings routes = Flags(true, false, false, false, false, true);
    if (const int r = DecodeWith(geoparser::GPX, routes, data, result, *waypoints, progress, lastPercent))
        return r;
    if (result.GetCount() == 0)
        for (int i = 0, n = waypoints->GetCount(); i < n; ++i)
            if (const qor::ICoordinates* c = waypoints->GetItem(i))
                if (result.AppendItem(*c))
                    return -15;
    return 0;
}

bool IsSeparator(char c) { return c == ',' || c == ';' || c == '/' || c == '\\' || c == ' '; }

// One coordinate pair a line; runs of separators count as one, leading ones are skipped.
int ReadText(bool latitudeFirst, pz::BinMem& data, TCoordinateList& result)
{
    data.SeekStart();
    pz::StringA line;
    while (data.ReadLine(line)) {
        const char* text = line.GetPtr();
        const uint32 length = line.GetLength();
        uint32 start[2] = {0, 0}, size[2] = {0, 0};
        int tokens = 0;
        for (uint32 i = 0; i < length && tokens < 3;) {
            while (i < length && IsSeparator(text[i]))
                ++i;
            if (i == length)
                break;
            const uint32 first = i;
            while (i < length && !IsSeparator(text[i]))
                ++i;
            if (tokens < 2) {
                start[tokens] = first;
                size[tokens] = i - first;
            }
            ++tokens;
        }
        if (tokens == 0)
            continue;
        if (tokens == 1)
            return -15;
        const double a = line.ToFloat(start[0], size[0]), b = line.ToFloat(start[1], size[1]);
        // "nan", "inf" or "1e400" read as numbers: a point without a place fails the track, as a
        // line without its second value does.
        if (!std::isfinite(a) || !std::isfinite(b))
            return -15;
        double latitude = latitudeFirst ? a : b, longitude = latitudeFirst ? b : a;
        const bool lonOut = longitude < -180.0 || longitude > 180.0;
        const bool latOut = latitude < -90.0 || latitude > 90.0;
        // Both out of the degrees' ranges: engine units. One alone is taken as degrees.
        if (lonOut && latOut) {
            latitude /= kTrackUnitsPerDegree;
            longitude /= kTrackUnitsPerDegree;
        }
        if (result.AppendItem(CCoordinates(latitude, longitude, 0.0)))
            return -15;
    }
    return 0;
}

// The asynchronous import: filled on a worker, finished on the API thread. The path and the
// buffer stay alive with the job whatever the application releases.
struct TImportJob {
    TImportJob(CPath* path, const qor::IDataBuffer& data, int format, const qor::Listener<qor::IProgressListener>& l)
        : m_path(Hold(path)), m_data(Hold(const_cast<qor::IDataBuffer*>(&data))), m_format(format), m_notifier(l)
    {
    }
    template <class T> static pz::shared_ptr<T> Hold(T* object)
    {
        object->AddRef();
        return pz::shared_ptr<T>(object, [](T* held) { held->Release(); });
    }

    void Run();
    void Finish();

    pz::shared_ptr<CPath> m_path;
    pz::shared_ptr<qor::IDataBuffer> m_data;
    int m_format;
    TNotifier m_notifier;
    pz::shared_ptr<TCoordinateList> m_list;
    CString m_name;
    int m_result = 0;
};

void TImportJob::Run()
{
    m_list = NewList();
    m_notifier.NotifyStart(true);
    if (!m_list) {
        m_result = -14;
    } else {
        pz::BinMem mem;
        AttachData(*m_data, mem);
        m_result = CPath::ImportTrack(m_list, m_name, mem, m_format, m_notifier);
    }
    m_data.reset();
}

void TImportJob::Finish()
{
    if (m_result == 0) {
        CListImpl<int, int> waypoints;
        waypoints.AppendItem(0);
        waypoints.AppendItem(m_list->GetCount() - 1);
        m_path->Set(*m_list, &waypoints, true);
        m_path->SetName(m_name);
    }
    m_notifier.NotifyComplete(m_result, qor::String());
    // The job's hold on the path ends here, on the API thread.
    m_path.reset();
    m_list.reset();
}

} // namespace

int CPath::ImportTrack(pz::shared_ptr<TCoordinateList>& coordinates, CString& name, pz::BinMem& data, int format,
                       TNotifier progress)
{
    if (format < 0 || format > 5)
        return -4;
    if (!coordinates)
        return -15;
    const int result = format <= 3 ? DecodeFile(format, data, *coordinates, progress)
                                   : ReadText(format == 4, data, *coordinates);
    if (result)
        return result;
    if (coordinates->GetCount() < 2)
        return -15;
    // A track without its name is not read whole.
    return name.Assign(kTrackNames[format], -1);
}

int CPath::CreateFromTrack(const qor::IDataBuffer& data, int format, CPath*& out)
{
    pz::shared_ptr<TCoordinateList> list = NewList();
    if (!list)
        return -14;
    CString name;
    pz::BinMem mem;
    AttachData(data, mem);
    const int result = ImportTrack(list, name, mem, format, TNotifier(qor::Listener<qor::IProgressListener>()));
    if (result)
        return result;
    CListImpl<int, int> waypoints;
    waypoints.AppendItem(0);
    waypoints.AppendItem(list->GetCount() - 1);
    CPath* path = NewPath(*list, waypoints, &name);
    if (!path)
        return -14;
    out = path;
    return 0;
}

int CPath::CreateFromTrack(const qor::IDataBuffer& data, int format, qor::Listener<qor::IProgressListener> listener,
                           CPath*& out)
{
    out = nullptr;
    CPath* path = new CPath();
    if (path && !path->GetMarker()) {
        path->Release();
        path = nullptr;
    }
    if (!path)
        return -14;
    int result = -14;
    {
        const pz::shared_ptr<TImportJob> job = pz::make_shared<TImportJob>(path, data, format, listener);
        pz::ThreadsPool* pool = pz::ThreadsPool::Instance();
        if (job) {
            result = -1;
            pz::procedure<void> work([job]() {
                job->Run();
                pz::procedure<void> finish([job]() { job->Finish(); });
                if (!pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc(finish, job.get()), nullptr,
                                               __FILE__, __LINE__))
                    job->m_notifier.NotifyComplete(job->m_result == 0 ? -1 : job->m_result, qor::String());
            });
            if (pool && pool->Execute(work))
                result = 0;
        }
    }
    // Without a queued job its hold on the path has gone with it; the caller's goes too.
    if (result) {
        path->Release();
        return result;
    }
    out = path;
    return 0;
}

// ---- Waypoint track records -------------------------------------------------------------------

namespace {

struct TDecoderStruct {
    pz::vector<int> m_longitudes, m_latitudes, m_waypoints, m_altitudes;

    bool begin(bool&)
    {
        m_longitudes.clear();
        m_latitudes.clear();
        m_waypoints.clear();
        m_altitudes.clear();
        return true;
    }
    bool map(pz::StructDecoder& d)
    {
        return d.add_array(1, m_longitudes) && d.add_array(2, m_latitudes) && d.add_array(3, m_waypoints) &&
               d.add_array(4, m_altitudes);
    }
    bool end() { return true; }
};

} // namespace

bool DecodeTrackData(pz::BinMem& data, qor::IPath*& out)
{
    TDecoderStruct record;
    pz::StructDecoder* decoder = pz::StructDecoder::create(record);
    if (!decoder)
        return false;
    const pz::DecStat status = decoder->decode_all(data);
    delete decoder;
    if (status != pz::eDone)
        return false;
    const size_t count = record.m_longitudes.size();
    const bool altitudes = !record.m_altitudes.empty();
    // Every coordinate needs its latitude (and altitude, when there are any).
    if (count == 0 || record.m_latitudes.size() < count || (altitudes && record.m_altitudes.size() < count))
        return false;
    pz::shared_ptr<TCoordinateList> list = NewList();
    if (!list)
        return false;
    // The handles' moves are copies (a moved-from handle takes the default object): growing the
    // list step by step would add and drop a reference per point and step.
    list->ToStd().reserve(count);
    // Differences summed in 64 bits: a hostile record cannot overflow the running value.
    int64 x = 0, y = 0, altitude = 0;
    for (size_t i = 0; i < count; ++i) {
        x += record.m_longitudes[i];
        y += record.m_latitudes[i];
        if (altitudes)
            altitude += record.m_altitudes[i];
        const CCoordinates c(static_cast<double>(y) / kTrackUnitsPerDegree, static_cast<double>(x) / kTrackUnitsPerDegree,
                             static_cast<double>(altitude) / 100.0);
        if (list->AppendItem(c))
            return false;
    }
    CListImpl<int, int> waypoints;
    for (int index : record.m_waypoints)
        waypoints.AppendItem(index);
    CPath* path = NewPath(*list, waypoints);
    if (!path)
        return false;
    out = path;
    return true;
}

} // namespace qorImpl
