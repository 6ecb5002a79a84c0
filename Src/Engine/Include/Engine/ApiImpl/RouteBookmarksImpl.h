#pragma once
// The route bookmarks store: named trips in one SQLite file (table "Trips", one row per trip, and
// "Wpts", one row per waypoint). One trip is held in memory at a time (the record) and answered
// again without a query while the same position is asked; waypoints are read only when asked
// for. Writes share one deferred transaction: an operation begins and commits it only when none
// is active, so nested writes join the outer one.
#include <API/RouteBookmarks.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/ProducerSeam.h>
#include <Engine/ApiImpl/RoutePreferencesImpl.h>
#include <Engine/ApiImpl/TimeImpl.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/DateTime/Time.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/DString.h>

#include <map>
#include <memory>

namespace pz {
class BinMem;
class SQLDatabase;
class SQLStatement;
class SQLTable;
class SQLTransaction;
class Stream;
} // namespace pz

class TWayPoint;

namespace qor {
class ICoordinates;
class IPath;
} // namespace qor

namespace qorImpl {

class CRoutesBookmarks : public qor::IRouteBookmarks, public pzAlloc {
public:
    using TFullRouteCollector = qor::IRouteBookmarks::TFullRouteCollector;
    using TWaypoints = CObjListImpl<qor::ILandmark, CLandmark, qor::Landmark>;

    // Deletes the database at its path when destroyed with a non-empty path.
    class TAutoDelete : public pzAlloc {
    public:
        explicit TAutoDelete(const pz::StringW& path) : m_path(path) {}
        ~TAutoDelete();
        pz::StringW m_path;
    };

    // What the "Info" blob of a waypoint row holds: the eight kept address fields (country, state,
    // county, city, settlement, postal code, street name, district), description, name and the
    // attached data buffer.
    struct TLmkInfo {
        static constexpr unsigned kAddressFields = 8;
        pz::StringW m_address[kAddressFields];
        pz::StringW m_description;
        pz::StringW m_name;
        bool m_hasBuffer = false;
        pz::vector<uint8> m_buffer;
    };

    // The fields of a waypoint that qor::ILandmark does not reach yet (address, description,
    // attached data) go through these hooks until the landmarks land; without them only the
    // name travels. The writer answers false when the landmark cannot take the data.
    using TLmkInfoReadSeam = TProducerSeam<TLmkInfo, void(const qor::ILandmark& landmark, TLmkInfo& info)>;
    using TLmkInfoWriteSeam = TProducerSeam<TAutoDelete, bool(qor::ILandmark& landmark, const TLmkInfo& info)>;
    // A stored waypoint is named by the landmarks' waypoint name formatter (with the address
    // completed), until it lands here a hook; without one its name is kept.
    using TWaypointNameSeam = TProducerSeam<CString, pz::StringW(const qor::ILandmark& waypoint, bool completeAddress)>;
    static void GetLmkInfo(const qor::ILandmark& landmark, TLmkInfo& info);
    static bool SetLmkInfo(qor::ILandmark& landmark, const TLmkInfo& info);

    // The one trip held in memory, and the row readers and blob codec that fill it.
    class TRecord : public pzAlloc {
    public:
        CString m_name;
        CRoutePreferences m_preferences;
        CTime m_updated;
        CTime m_created;
        TWaypoints m_waypoints;
        uint32 m_tripId = 0;
        TFullRouteCollector m_collector;
        int m_cachedPosition = -1;

        static bool EncodeRouteBinaryData(pz::Stream& out, const qor::IRoutePreferences& preferences);
        // Nothing applied when the struct does not decode.
        static bool DecodeRouteBinaryData(pz::Stream& in, qor::IRoutePreferences& preferences);
        static bool WriteLmkInfo(pz::Stream& out, const TLmkInfo& info);
        // Fields read before the stream ends are set; the rest keep their values.
        static void ReadLmkInfo(pz::Stream& in, TLmkInfo& info);
        static bool WriteLmkInfo(pz::Stream& out, const qor::ILandmark* landmark);
        static void ReadLmkInfo(pz::Stream& in, qor::ILandmark* landmark);

        static uint32 AvoidanceBits(const qor::IRoutePreferences& preferences);
        static uint64 OptionBits(const qor::IRoutePreferences& preferences);
        // The "Coords" value: round(latitude * 1e5) high, round(longitude * 1e5) low.
        static int64 PackCoordinates(double latitude, double longitude);
        static void UnpackCoordinates(int64 packed, double& latitude, double& longitude);

        bool ReadRouteId(pz::SQLStatement& st);
        bool ReadTrip(pz::SQLStatement& st);
        bool ReadWaypoint(pz::SQLStatement& st);
        bool ReadFullTrip(pz::SQLStatement& st);
        // Reports the trip in hand through the collector when it has a name.
        void ReportTrip();

    private:
        bool ApplyTripColumns(const pz::StringA& name, int32 type, int32 transport, int64 avoidance, int64 flags,
                              pz::BinMem& track, bool trackIsNull);
        bool AppendWaypoint(int64 coords, pz::BinMem& info);
    };

    CRoutesBookmarks();
    ~CRoutesBookmarks() override;
    CRoutesBookmarks(const CRoutesBookmarks&) = delete;
    CRoutesBookmarks& operator=(const CRoutesBookmarks&) = delete;

    void GetFilePath(qor::IString& path) const override;
    bool SetSortOrder(qor::ERouteBookmarksSortOrder order) override;
    int GetCount() const override { return m_tripCount; }
    const qor::IString* GetName(int index) override;
    const qor::IRoutePreferences* GetPreferences(int index) override;
    const qor::IList<qor::ILandmark>* GetWaypoints(int index) override;
    const qor::ITime* GetTimestamp(int index) override;
    int Update(int index, const qor::IString* name, const qor::IList<qor::ILandmark>* waypoints,
               const qor::IRoutePreferences* preferences) override;
    int Add(const qor::IString& name, const qor::IList<qor::ILandmark>& waypoints,
            const qor::IRoutePreferences* preferences, bool replace) override;
    int AddTrips(const qor::IString& path) override;
    int RemoveItem(int index) override;
    int Find(const qor::IString& name) override;
    bool Iterate(TFullRouteCollector collector) override;
    void RemoveAll() override;
    int Export(int index, const qor::IString& path) override;
    bool GetAutoDelete() const override { return static_cast<bool>(m_autoDelete); }
    void SetAutoDelete(bool autoDelete) override;
    // Deletes the store only while the SDK is valid.
    void Release() override;

    // A test hook: when a maker is set, Init answers what it does.
    using TInitSeam = TProducerSeam<CRoutesBookmarks, int(CRoutesBookmarks& bookmarks, const qor::IString& name,
                                                          const qor::IString& folder)>;
    // Opens folder + name + ".db" (folder empty: "Data\Trips\" under the writable data folder,
    // created when missing): 0, -15 for a name that is no plain file name, -6.
    int Init(const qor::IString& name, const qor::IString& folder);
    bool OpenDB(const char16_t* path, bool create, bool persistentJournal);
    void CloseDB();
    bool CreateTripStatement();
    bool LoadTrip(int index);
    bool InsertTrip(const qor::IString& name, const qor::IList<qor::ILandmark>& waypoints,
                    const qor::IRoutePreferences& preferences, const pz::Time& created, bool replace,
                    bool* nameTaken);
    bool DeleteTrip(uint32 tripId);
    // Inserts under name, or under the first free base#n after it: whether the trip went in.
    bool InsertTripWithProperName(const qor::IString& name, const qor::IList<qor::ILandmark>& waypoints,
                                  const qor::IRoutePreferences& preferences, const pz::Time& created);

    // Appends "<wpt_NN>lat_lon</wpt>" per waypoint, the values × 100000 rounded and printed unsigned.
    static void GetBaseUniqueName(const qor::IList<qor::ILandmark>& waypoints, qor::IString& out);
    // A waypoint's track travels in its attached data: "__Track__" and one struct.
    // 0; -15 for a path of fewer than two points; -14 when memory runs out (waypoint untouched).
    static int SetWaypointTrackData(qor::ILandmark& waypoint, const qor::IPath& path);
    // A new path owned by the caller: 0; -11 without track data; -21 when it does not decode.
    static int GetWaypointTrackData(const qor::ILandmark& waypoint, qor::IPath*& path);
    static bool WaypointHasTrackData(const qor::ILandmark& waypoint);
    static int ReverseWaypointTrackData(qor::ILandmark& waypoint);
    static int SetWaypointTrackDepartureAndDestination(qor::ILandmark& waypoint, const qor::ICoordinates& departure,
                                                       const qor::ICoordinates& destination);
    // The track record alone: 0, -15 or -14 as above.
    static int EncodeTrackData(const qor::IPath& path, pz::BinMem& out);
    static bool HasTrackData(const uint8* data, size_t size);

    // Merges the other bookmarks databases and the old trip files (".wpt") of the store's
    // folder into it; what went over is deleted, what failed stays in place.
    void ImportSiblingBookmarks();
    void ImportOldFormatRoutes();
    void ImportExternalRoutes();
    // An old trip file's waypoint as a landmark (the landmarks' converter, until they land here;
    // without a hook: its name and position).
    using TConvertWaypointSeam =
        TProducerSeam<TRecord, bool(qor::ILandmark& landmark, const TWayPoint& waypoint, bool complete)>;

    const TRecord* GetRecord() const { return m_record.get(); }

private:
    bool BeginOwned(bool& owned);
    // Commits (or, after a failure, rolls back) a transaction the caller began, then re-reads
    // the count; the final success.
    bool EndOwned(bool owned, bool ok);
    void RestoreCount();
    // Moves every trip of other into this store, least recently updated first.
    bool MoveTripsFrom(CRoutesBookmarks& other);
    pz::StringW GetPath() const;

    std::unique_ptr<TAutoDelete> m_autoDelete;
    pz::shared_ptr<pz::SQLTable> m_trips;
    pz::shared_ptr<pz::SQLTable> m_wpts;
    pz::shared_ptr<pz::SQLStatement> m_tripByPosition;
    // The trips just after and just before a trip of known row id in the current order: a
    // walk through the list steps through the index instead of skipping its whole head.
    pz::shared_ptr<pz::SQLStatement> m_tripAfter;
    pz::shared_ptr<pz::SQLStatement> m_tripBefore;
    pz::shared_ptr<pz::SQLStatement> m_waypointsOfTrip;
    pz::shared_ptr<pz::SQLStatement> m_positionOfName;
    pz::shared_ptr<pz::SQLTransaction> m_transaction;
    int m_tripCount = 0;
    std::unique_ptr<TRecord> m_record;
    qor::ERouteBookmarksSortOrder m_sortOrder = qor::ERouteBookmarksSortOrder_Date;
    std::map<unsigned int, CTime> m_timestamps;
};

class CRoutesBookmarksImport {
public:
    static void ImportSiblings(qor::IRouteBookmarks& bookmarks);
};

} // namespace qorImpl
