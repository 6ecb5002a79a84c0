/*
 * Stands in for heap objects that the API hands out as raw interface pointers, so tests can check
 * who frees them. A fake that defines Release() deletes itself there: it must come from new, be
 * released once and not be touched afterwards. Most fakes inherit a per-class counter, which a
 * test compares before and after the handle's life. Scenes take their answers from a SceneScript
 * owned by the test, which must outlive them; the other fakes keep answers and notes in their own
 * public fields.
 */
#pragma once
// Fakes of the API objects behind the shared-pointer handles, the services and the route traffic
// events, for the API tests until their owners exist. Each counts its live instances (leaks and
// double frees show) and writes what it is asked into the fields the tests read.
#include <API/Canvas.h>
#include <API/LogMetadata.h>
#include <API/MapSceneObject.h>
#include <API/MarkerCollection.h>
#include <API/PositionService.h>
#include <API/Recorder.h>
#include <API/RecorderBookmarks.h>
#include <API/Route.h>
#include <API/TrafficEvent.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/MapSceneObjectImpl.h>
#include <Icon/IconImpl.h>

#include <support/EmptyScene.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

// A data source for code that only passes it on: never read (data sources come with positioning).
inline std::shared_ptr<qor::sense::IDataSource> OpaqueDataSource()
{
    // The shared pointer owns the int and only presents its address as a data source, so the last
    // release frees an int and no IDataSource destructor runs. Two sources alive together have
    // different addresses and can be told apart, but calling a method on one is undefined.
    auto owner = std::make_shared<int>(0);
    return std::shared_ptr<qor::sense::IDataSource>(owner, reinterpret_cast<qor::sense::IDataSource*>(owner.get()));
}

// The template parameter serves only to give each fake class a counter of its own. The count is a
// plain int, so instances should be made and destroyed on one thread at a time.
template <class T> struct LiveCount {
    LiveCount() { ++Live(); }
    // Copies must count as well: an implicit copy constructor would skip the increment while the
    // destructor still decrements, driving the count below zero.
    LiveCount(const LiveCount&) { ++Live(); }
    ~LiveCount() { --Live(); }
    static int& Live()
    {
        static int live = 0;
        return live;
    }
};

// A plain scene object over no node: the handle tests count its lives.
class FakeSceneObject : public qorImpl::CMapSceneObject, public LiveCount<FakeSceneObject> {
public:
    void Release() override { delete this; }
};

// What the scenes a FakeSdk makes answer.
struct SceneScript {
    // makeTracker and trackerResult are independent, so a test can also pair a null tracker with
    // result 0, or a real tracker with an error.
    bool makeTracker = true;
    int trackerResult = 0;
    int trackersAsked = 0;
    // Shares ownership of the source, which therefore lives at least until the next request or the
    // end of the script.
    std::shared_ptr<qor::sense::IDataSource> lastSource;
    // Handed out as it stands: the scene neither creates nor releases it, so the test decides
    // about its life.
    qor::IMapSceneObject* defaultTracker = nullptr;
};

// Notes go to the script rather than the scene where they must survive Release(); m_bDefaultLook
// is readable only while the scene lives.
class FakeScene : public EmptyScene, public LiveCount<FakeScene> {
public:
    explicit FakeScene(SceneScript* script) : m_pScript(script) {}
    std::pair<qor::IMapSceneObject*, int> CreatePositionTracker(const qor::IList<qor::SceneObjectData>* data,
                                                                std::shared_ptr<qor::sense::IDataSource> source) override
    {
        ++m_pScript->trackersAsked;
        m_pScript->lastSource = source;
        // Null data is how a caller asks for a tracker without scene object data of its own; an
        // empty list does not count as that.
        m_bDefaultLook = data == nullptr;
        // Whoever receives the new tracker has to release it, or the count of FakeSceneObject
        // stays raised. It is handed over even when trackerResult is an error.
        return {m_pScript->makeTracker ? new FakeSceneObject() : nullptr, m_pScript->trackerResult};
    }
    qor::IMapSceneObject* GetDefaultPositionTracker() override { return m_pScript->defaultTracker; }
    void Release() override { delete this; }
    bool m_bDefaultLook = false;

private:
    SceneScript* m_pScript;
};

class FakeMapView : public qor::IMapView, public LiveCount<FakeMapView> {
public:
    int SetZoomLevel(const qor::XyType<int>& center, int zoomLevel, int duration) override
    {
        // Noted before the result is considered, so refused requests are visible too.
        m_Asked.push_back({center, zoomLevel, duration});
        // A negative result leaves the level alone: with m_SetResult -1 and level 0, asking for 12
        // returns -1, GetZoomLevel() still gives 0 and m_Asked holds the 12.
        if (m_SetResult >= 0)
            m_Level = zoomLevel;
        return m_SetResult;
    }
    int GetZoomLevel() const override { return m_Level; }
    void Release() override { delete this; }

    struct Ask {
        qor::XyType<int> center;
        int level, duration;
    };
    std::vector<Ask> m_Asked;
    int m_Level = 0;
    int m_SetResult = 0;
};

// Its status is Stopped throughout: starting returns -4, stopping returns 0, and neither changes
// any state.
class FakeRecorder : public qor::IRecorder, public LiveCount<FakeRecorder> {
public:
    explicit FakeRecorder(std::shared_ptr<qor::RecorderConfiguration> config) : m_pConfig(std::move(config)) {}
    void StartAudioRecording() override {}
    void StopAudioRecording() override {}
    bool IsAudioRecording() override { return false; }
    int StartRecording() override { return -4; }
    int StopRecording() override { return 0; }
    int SetConfiguration(std::shared_ptr<qor::RecorderConfiguration>) override { return -4; }
    // Gives the very object passed to the constructor, so a test can compare pointers;
    // SetConfiguration() refuses and does not replace it.
    std::shared_ptr<qor::RecorderConfiguration> GetConfiguration() const override { return m_pConfig; }
    int AddListener(qor::Listener<qor::IProgressListener>) override { return -4; }
    int RemoveListener(qor::Listener<qor::IProgressListener>) override { return -11; }
    qor::ERecorderStatus GetStatus() override { return qor::ERecorderStatus::Stopped; }
    int64_t AddUserData(unsigned long, const qor::IDataBuffer&) override { return 0; }
    void AddUserMetadata(const qor::IString&, const qor::IDataBuffer&) override {}
    void Release() override { delete this; }
    int64_t DiskSpaceUsedPerSecond() const override { return 0; }
    std::shared_ptr<qor::RecorderConfiguration> m_pConfig;
};

class FakeLogMetadata : public qor::ILogMetadata, public LiveCount<FakeLogMetadata> {
public:
    explicit FakeLogMetadata(std::string path) : m_Path(std::move(path)) {}
    int64_t GetStartTimestampInMillis() const override { return 0; }
    int64_t GetEndTimestampInMillis() const override { return 0; }
    int32_t GetDurationInMillis() const override { return 0; }
    // The position getters leave the caller's coordinates as they were.
    void GetStartPosition(qor::ICoordinates&) const override {}
    void GetEndPosition(qor::ICoordinates&) const override {}
    int GetRoute(qor::IList<qor::ICoordinates>&) const override { return 0; }
    // Dereferences m_pSoundMarks, which starts null: a test that calls this must set the field
    // first.
    const qor::IList<qor::SoundMark>& GetSoundMarks() const override { return *m_pSoundMarks; }
    bool IsDataTypeAvailable(qor::sense::EDataType) const override { return false; }
    qor::List<qor::sense::EDataType> GetAvailableDataTypes() const override { return {}; }
    bool IsUploaded() const override { return false; }
    bool IsProtected() const override { return false; }
    uint64_t GetLogSize() const override { return 0; }
    void Release() override { delete this; }
    // Never read by the handle tests.
    const qor::IList<qor::SoundMark>* m_pSoundMarks = nullptr;
    std::string m_Path;
};

// A recording's duration is ten seconds per character of its path.
class FakeRecordsFolder : public qor::IRecordsFolder, public LiveCount<FakeRecordsFolder> {
public:
    void GetProtectedLogsList(qor::IList<qor::IString>&) override {}
    void GetLogsList(qor::IList<qor::IString>&) override {}
    int MarkLogProtected(const qor::IString&) override { return -1; }
    int MarkLogUploaded(const qor::IString&) override { return -1; }
    int DeleteLog(const qor::IString&) override { return -1; }
    void Release() override { delete this; }
    // The completion callback is dropped without being called; the refusal shows only in the
    // return value.
    int ExportLog(const qor::IString&, const qor::IString&, std::function<void(qor::String, int)>) override
    {
        return -4;
    }
    int ExportLog(const qor::IString&, qor::EFileType, const qor::IString&) override { return -1; }
    uint64_t GetLogDurationInSeconds(const qor::IString& path) const override
    {
        // A path of length 5 lasts 50 seconds. The length is widened before the multiplication, so
        // the product is computed in 64 bits.
        return 10u * static_cast<uint64_t>(path.GetLength());
    }
};

class FakeApiPositionService : public qor::IPositionService {
public:
    int SetDataSource(std::shared_ptr<qor::sense::IDataSource> source) override
    {
        // The source is kept whatever m_Result says, null ones included, so m_Sources shows each
        // call in order. The shared pointers hold the sources alive as long as the service, which
        // matters when a test checks use counts.
        m_Sources.push_back(std::move(source));
        return m_Result;
    }
    std::vector<std::shared_ptr<qor::sense::IDataSource>> m_Sources;
    int m_Result = 0;
};

class FakeRouteTrafficEvent : public qor::IRouteTrafficEvent, public LiveCount<FakeRouteTrafficEvent> {
public:
    void Assign(const qor::ITrafficEvent& other) override
    {
        // The downcast is unchecked: both sides have to be FakeRouteTrafficEvent. Through this
        // overload only the delay is copied and m_Distance keeps its value.
        m_Delay = static_cast<const FakeRouteTrafficEvent&>(other).m_Delay;
    }
    void Assign(const qor::IRouteTrafficEvent& other) override
    {
        // The cast picks the ITrafficEvent overload, which copies the delay. Without it the call
        // would resolve to this same function and recurse without end.
        Assign(static_cast<const qor::ITrafficEvent&>(other));
        m_Distance = static_cast<const FakeRouteTrafficEvent&>(other).m_Distance;
    }
    int m_Delay = 0;
    int m_Distance = 0;
};

// A collection is its kind and name: copies carry them; it holds no markers.
class FakeMarkerCollection : public qor::IMarkerCollection, public LiveCount<FakeMarkerCollection> {
public:
    FakeMarkerCollection(int type, std::string name) : m_Type(type), m_Name(std::move(name)) {}
    int Assign(const qor::IMarkerCollection& other) override
    {
        // Unchecked downcast, so the other collection must be a FakeMarkerCollection too.
        const auto& o = static_cast<const FakeMarkerCollection&>(other);
        m_Type = o.m_Type;
        m_Name = o.m_Name;
        return 0;
    }
    // Equality is identity: a copy with the same kind and name is not equal to its original, so
    // tests can tell a shared collection from a copied one.
    bool Equals(const qor::IMarkerCollection& other) const override { return &other == this; }
    // The address serves as id: unique among live collections and unchanged by Assign(), but a
    // later collection may get the same one after this is freed.
    long long GetId() const override { return reinterpret_cast<intptr_t>(this); }
    qor::String GetName() const override { return qor::String(m_Name.c_str()); }
    void SetName(const qor::IString& name) override { m_Name = name.ConvertToString(0, -1); }
    qor::EMarkerType GetType() const override { return static_cast<qor::EMarkerType>(m_Type); }
    int GetCount() const override { return 0; }
    qor::IMarker* GetMarker(int) override { return nullptr; }
    // The comma expression clears the caller's head pointer first and then returns -2, so no stale
    // marker is left behind on failure.
    int GetPoinsGroupHead(long long, qor::IMarker*& head) override { return head = nullptr, -2; }
    int GetPointsGroupComponents(long long, qor::IList<qor::IMarker>&) override { return -2; }
    int AddMarker(const qor::IMarker&, int) override { return -4; }
    int AddMarker(const qor::IMarker&, int, const qor::MarkerRenderSettings&) override { return -4; }
    int DelMarker(int) override { return -12; }
    void DelAllMarkers() override {}
    void HitTest(const qor::IRectangleGeographicArea&, qor::IList<qor::IMarkerMatch>&, const qor::IMarker*) const override {}
    void GetArea(qor::IRectangleGeographicArea&) const override {}
    const qor::MarkerRenderSettings* GetRenderSettings(int) const override { return nullptr; }
    int SetRenderSettings(int, const qor::MarkerRenderSettings&) override { return -4; }
    int Serialize(qor::IDataBuffer&) const override { return -4; }
    int Deserialize(const qor::IDataBuffer&) override { return -4; }
    void Release() override { delete this; }
    long long GetSphereLayerId() override { return -1; }
    bool IsSketchesCollection() const override { return false; }
    int m_Type;
    std::string m_Name;
};

// A route is its number: copies carry it.
class FakeRoute : public qor::IRoute, public LiveCount<FakeRoute> {
public:
    explicit FakeRoute(int id = 0) : m_Id(id) {}
    int Assign(const qor::IRoute& other) override
    {
        // Only the number is taken over, m_fare is not; the other route must be a FakeRoute, as
        // the cast is unchecked.
        m_Id = static_cast<const FakeRoute&>(other).m_Id;
        return 0;
    }
    const qor::IString& GetPTFare() const override { return m_fare; }
    int m_Id;
    // A member because GetPTFare() returns a reference, which stays valid only as long as the
    // route.
    qorImpl::CString m_fare;
};

// The icon an icon list appends when asked for an empty item: no icon (uid -1).
class FakeListIcon : public icon::IconImpl {
public:
    // 0xFFFFFFFF is -1 when its 32 bits are read as a signed number.
    FakeListIcon() : IconImpl(0xFFFFFFFFu) {}
};

} // namespace qortest
