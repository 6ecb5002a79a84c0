// Landmark imports: start results, batches of 1000 stored on the API thread while the worker waits, names and altitudes
// of the points, failures rolled back, cancels.
#include "LandmarkStoreSupport.h"
#include "support/GeoCodecFakes.h"

#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Icon/IconImpl.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>

#include <chrono>
#include <mutex>
#include <regex>
#include <thread>

namespace {
namespace LandmarkImportThreads_test {

using qorImpl::CLandmarkStore;
using qortest::GeoCodecFakes;
using qortest::Journal;
using Item = GeoCodecFakes::TPlayItem;

// Runs landmark imports step by step and checks what ends up in the store and what the listener
// hears. A fake decoder plays a list of items on a worker, while the store takes the batches only
// when the test ticks the main timer by hand, so each stage can be held still and inspected. A
// test fills the play list, calls Start, may step with PlayedStaysAt and TickUntilStored, then
// ends through Finish or a cancel. The completion counter must be zeroed before another import.
// The last test removes the fakes and sends generated KML and GeoJSON files through the real
// decoders.
class Heard : public qor::IProgressListener {
public:
    void notifyStart(bool) override { Note("start"); }
    void notifyProgress(int p) override { Note("progress " + std::to_string(p)); }
    void notifyComplete(int result, qor::String) override
    {
        Note("complete " + std::to_string(result));
        // Raised after the event is recorded, so whoever sees the counter change also finds the
        // completion in the events.
        ++completions;
    }
    void Note(const std::string& s)
    {
        std::lock_guard<std::mutex> lock(m);
        events.push_back(s);
    }
    // Guards events, which can be read by the test while a notification is being recorded.
    std::mutex m;
    Journal events;
    std::atomic<int> completions{0};
};

// A point left at the default altitude of -2000 is expected to be stored with altitude 0.
Item PointAt(int x, int y, int percent = 0, double altitude = -2000)
{
    return {geoparser::Point, u"", u"", {x, y, altitude, percent}};
}
// Carries no usable position: the import gives the texts to the next point it receives, and to
// that one only.
Item Named(const char16_t* name, const char16_t* description)
{
    return {geoparser::Description, name, description, {0, 0, 0, 0}};
}

class LandmarkImport : public qortest::LandmarkStoreTest {
protected:
    void SetUp() override
    {
        qortest::LandmarkStoreTest::SetUp();
        // The tests call TimerEvent on this timer themselves, so a batch that has been handed over
        // stays unstored for as long as a test does not tick.
        m_pTimer = pz::Platform::GetMainTimer(true);
        ASSERT_NE(m_pTimer, nullptr);
        m_pStore = Store();
        ASSERT_NE(m_pStore, nullptr);
    }
    void TearDown() override
    {
        // Opens the player's gate first: a test that stopped early may have left the worker
        // waiting there while the stores are being torn down.
        m_Fakes.m_HoldBefore = -1;
        m_pStore = nullptr;
        qortest::LandmarkStoreTest::TearDown();
    }
    // n points inside the map, progress rising to 99.
    void Points(int n)
    {
        // Appends, so a second call continues the play list with positions starting again at 0.
        // The integer division keeps the percentage below 99: the last of 2500 points gets 2499 *
        // 99 / 2500 = 98, so a progress of 100 has to come from the import itself.
        for (int i = 0; i < n; ++i)
            m_Fakes.m_Play.push_back(PointAt(1000 * i, 500 * i, i * 99 / (n ? n : 1)));
    }
    // Returns the immediate start result; how the import ends is told only through m_Heard. The
    // buffer's content does not matter while the fakes are in place, since they deliver m_Play.
    int Start(qor::ELandmarkFileFormat format = qor::LFF_GeoJson, int category = -1)
    {
        // On the heap, as the SDK makes buffers: the import keeps a reference of its own, which a buffer on this
        // frame's stack would outlive.
        qorImpl::CDataBuffer* buffer = new qorImpl::CDataBuffer("{}", 2);
        const int result = m_pStore->ImportLandmarks(
            *buffer, format, icon::IconImpl(5), category, qor::Listener<qor::IProgressListener>(&m_Heard));
        buffer->Release();
        return result;
    }
    // Ticks the API thread until the import reports its end.
    bool Finish()
    {
        // Gives up after 20000 rounds of at least half a millisecond, about ten seconds. A counter
        // left over from an earlier import would end the loop at once and pass for the new one's
        // completion, so reset it before Start.
        for (int i = 0; i < 20000 && m_Heard.completions == 0; ++i) {
            m_pTimer->TimerEvent();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        // One more tick lets a wrongly repeated completion show up, which makes the result false.
        m_pTimer->TimerEvent();
        return m_Heard.completions == 1;
    }
    // Waits until the decoder has delivered n items and stays there.
    bool PlayedStaysAt(int n)
    {
        for (int i = 0; i < 20000 && m_Fakes.m_Played < n; ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        // The pause is what proves that the decoder stays there: if it is not blocked, the count
        // moves past n and the comparison fails. Nothing here ticks the timer, so pending batches
        // remain pending.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return m_Fakes.m_Played == n;
    }
    // With the player held before item 1999, ticks have stored the first batch only: lets the player
    // hand the second over (it then waits, as at every hand-over, for the API thread).
    void ReleaseSecondBatch()
    {
        // The same count is expected twice for different reasons. First the gate holds the item
        // with index 1999. Once it is open, that item is the 2000th point and fills the second
        // batch, so its delivery blocks in the hand-over and is not counted yet.
        EXPECT_TRUE(PlayedStaysAt(1999)) << "the player waits at its gate";
        m_Fakes.m_HoldBefore = -1;
        EXPECT_TRUE(PlayedStaysAt(1999)) << "and then at the hand-over";
    }
    // Ticks the API thread until n landmarks are stored, then no more.
    bool TickUntilStored(int n)
    {
        // The count is checked before each tick, so no tick follows the one that reaches n. If a
        // single tick stored more than that, the result would be false.
        for (int i = 0; i < 20000 && Stored() < n; ++i) {
            m_pTimer->TimerEvent();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return Stored() == n;
    }
    int Stored() { return std::stoi(Value("SELECT count(*) FROM LMK")); }
    std::string Last()
    {
        std::lock_guard<std::mutex> lock(m_Heard.m);
        return m_Heard.events.empty() ? "" : m_Heard.events.back();
    }

    GeoCodecFakes m_Fakes;
    Heard m_Heard;
    pz::MultiTimer* m_pTimer = nullptr;
    // Borrowed from m_Stores, which owns the store; it must be set again after that list is
    // cleared.
    CLandmarkStore* m_pStore = nullptr;
};

TEST_F(LandmarkImport, StartResultsAndDecoderSettings)
{
    qorImpl::CLandmarkCategory own = Category("Own");
    ASSERT_EQ(m_pStore->AddCategory(own), 0);
    // An unknown category is refused by the start call itself, while -1, 3 and the id of a
    // category just added are accepted.
    const struct {
        int category, result;
    } categories[] = {{12345, -11}, {-1, 0}, {3, 0}, {own.GetId(), 0}};
    for (const auto& c : categories) {
        m_Heard.completions = 0;
        EXPECT_EQ(Start(qor::LFF_Kml, c.category), c.result) << c.category;
        if (c.result == 0) {
            EXPECT_TRUE(Finish());
        }
    }
    // Three decodes for four starts: the refused one never reached a decoder, so index 0 belongs
    // to category -1.
    ASSERT_EQ(m_Fakes.m_Decodes.size(), 3u);
    const geoparser::DecoderSettings& kml = m_Fakes.m_Decodes[0].settings;
    EXPECT_EQ(m_Fakes.m_Decodes[0].type, geoparser::KML);
    EXPECT_TRUE(kml.m_readExtraData && kml.m_waypointsAsPoints);
    EXPECT_FALSE(kml.m_tracksAsList || kml.m_trackPointsAsPoints || kml.m_waypointsAsList || kml.m_routes);

    m_Heard.completions = 0;
    ASSERT_EQ(Start(qor::LFF_GeoJson), 0);
    ASSERT_TRUE(Finish());
    EXPECT_EQ(m_Fakes.m_Decodes.back().type, geoparser::GeoJSON);
    EXPECT_TRUE(m_Fakes.m_Decodes.back().settings.m_trackPointsAsPoints);

    // A file that cannot be found fails at the start, with no completion to wait for.
    qorImpl::CString missing(File("missing.kml").c_str(), -1);
    EXPECT_EQ(m_pStore->ImportLandmarks(
                  missing, qor::LFF_Kml, icon::IconImpl(5), -1, qor::Listener<qor::IProgressListener>(&m_Heard)),
        -11);

    // Here the start succeeds and the failure arrives later as the completion result, so callers
    // have to handle both ways of failing.
    for (qor::ELandmarkFileFormat format : {qor::LFF_Unknown, qor::LFF_Gpx}) {
        m_Heard.completions = 0;
        const size_t decodes = m_Fakes.m_Decodes.size();
        ASSERT_EQ(Start(format), 0) << format;
        ASSERT_TRUE(Finish());
        EXPECT_EQ(Last(), "complete -4") << format;
        EXPECT_EQ(m_Fakes.m_Decodes.size(), decodes) << "no decoder for format " << format;
    }
}

TEST_F(LandmarkImport, BatchesOfAThousandWhileTheWorkerWaits)
{
    Attach(*m_pStore);
    Points(2500);
    // Keeps the second batch from being completed while the test ticks for the first; otherwise
    // TickUntilStored could run past 1000.
    m_Fakes.m_HoldBefore = 1999;
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(Start(), -10) << "one import at a time";
    // The worker has handed the first batch over and waits for it to be stored.
    EXPECT_TRUE(PlayedStaysAt(999));
    EXPECT_EQ(Stored(), 0);
    EXPECT_TRUE(TickUntilStored(1000));
    ReleaseSecondBatch();
    EXPECT_EQ(Stored(), 1000) << "the second batch waits for the API thread";
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Stored(), 2500);
    // Each batch one fast update: one flush of the map symbols each, no landmark announced.
    EXPECT_EQ(m_Journal, (Journal{"flush", "flush", "flush"}));
    Journal events = m_Heard.events;
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), "start");
    EXPECT_EQ(events[events.size() - 2], "progress 100");
    EXPECT_EQ(events.back(), "complete 0");

    m_Heard.completions = 0;
    // A track item yields no landmark, yet the import still has to complete with success.
    m_Fakes.m_Play = {{geoparser::Track, u"", u"", {0, 0, 0, 50}}};
    ASSERT_EQ(Start(), 0) << "a new import after completion";
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Last(), "complete 0");
    EXPECT_EQ(Stored(), 2500) << "no points, nothing stored";
}

TEST_F(LandmarkImport, NamesAltitudesAndIconsOfThePoints)
{
    m_Fakes.m_Play = {
        Named(u"Hut", u"Wooden"), PointAt(10, 10, 10, 12.7), PointAt(20, 20, 20, -3.9), PointAt(30, 30, 30)};
    ASSERT_EQ(Start(), 0);
    ASSERT_TRUE(Finish());
    ASSERT_EQ(Last(), "complete 0");
    const std::vector<std::string> rows = Rows("SELECT name, desc, icon FROM LMK ORDER BY tile, id");
    ASSERT_EQ(rows.size(), 3u);
    CLandmarkStorage::TLandmarkList list;
    ASSERT_EQ(m_pStore->GetLandmarks(list, -2), 0);
    ASSERT_EQ(list.GetCount(), 3);
    // Keyed by x, which differs for each of the three points, so the checks do not depend on the
    // order of the list.
    std::map<int, std::pair<std::string, double>> byX;
    for (int i = 0; i < 3; ++i) {
        const auto& l = static_cast<const qorImpl::CLandmark&>(*list.GetItem(i));
        byX[l.GetPosition().x] = {Utf8(l.GetName()) + "/" + Utf8(l.GetDescription()), l.GetCoordinates().GetAltitude()};
        EXPECT_EQ(l.GetIcon().GetUid(), 5);
    }
    EXPECT_EQ(byX[10].first, "Hut/Wooden");
    EXPECT_EQ(byX[20].first, "/") << "only the next point takes the name";
    EXPECT_EQ(byX[30].first, "/");
    EXPECT_EQ(byX[10].second, 12.0);
    EXPECT_EQ(byX[20].second, -3.0) << "toward zero";
    EXPECT_EQ(byX[30].second, 0.0) << "no extra data";
}

TEST_F(LandmarkImport, AFailedBatchRollsBackAndEndsTheImport)
{
    // The map's right edge is exclusive, so a point exactly on it lies outside and cannot be
    // stored.
    const int right = qttools::CQTOps::m_QTDefs.GetMapRect().right;
    Points(1500);
    // Index 1200 falls into the second batch, indexes 1000 to 1999. The 200 good points before it
    // must vanish with the rollback, which is why exactly 1000 remain.
    m_Fakes.m_Play[1200] = PointAt(right, 0);
    Points(1000); // a third batch that is never attempted
    ASSERT_EQ(Start(), 0);
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Last(), "complete -15");
    EXPECT_EQ(Stored(), 1000) << "the first batch stays, the second rolled back";
    EXPECT_LT(m_Fakes.m_Played, 2500) << "the worker stopped at its next hand-over";
    EXPECT_FALSE(m_pStore->IsFastUpdateMode());
    // Destroys the store and leaves m_pStore dangling until it is pointed at the reopened one
    // below.
    m_Stores.clear();
    EXPECT_NE(Store(u"Trips", -1, false), nullptr) << "the store opens afterwards";

    m_Heard.completions = 0;
    m_pStore = m_Stores.back().get();
    m_Fakes.m_Play = {PointAt(1, 1)};
    // One entry for each decode made so far plus one for the next, so the coming decode reports
    // failure although its point is valid.
    m_Fakes.m_DecodeResults.assign(m_Fakes.m_Decodes.size() + 1, false);
    ASSERT_EQ(Start(), 0);
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Last(), "complete -15") << "a document that does not decode";
}

TEST_F(LandmarkImport, CancelKeepsStoredBatchesAndAlwaysCompletes)
{
    Points(2500);
    m_Fakes.m_HoldBefore = 1999;
    ASSERT_EQ(Start(), 0);
    ASSERT_TRUE(PlayedStaysAt(999));
    ASSERT_TRUE(TickUntilStored(1000));
    ReleaseSecondBatch();
    ASSERT_EQ(Stored(), 1000) << "second batch handed over, not stored";
    m_pStore->CancelImportLandmarks();
    // Checked before any further tick: the cancel delivers the completion itself, within the call.
    EXPECT_EQ(m_Heard.completions, 1);
    EXPECT_EQ(Last(), "complete -3");
    // These ticks would store the pending batch or repeat the completion if the cancel had left
    // either behind.
    for (int i = 0; i < 5; ++i)
        m_pTimer->TimerEvent();
    EXPECT_EQ(Stored(), 1000) << "the pending batch dropped, its Publish cancelled";
    EXPECT_EQ(m_Heard.completions, 1);

    // The worker has ended; only its last batch waits for the API thread.
    m_Heard.completions = 0;
    m_Fakes.m_Play.clear();
    // PlayedStaysAt compares the running count, so it has to start from zero for the new list. The
    // gate is already open from ReleaseSecondBatch.
    m_Fakes.m_Played = 0;
    Points(10);
    ASSERT_EQ(Start(), 0);
    ASSERT_TRUE(PlayedStaysAt(10));
    // Ten points never fill a batch, so the worker plays them all and hands over the remainder at
    // the end. The pause gives it time to finish, and without a tick that batch is still unstored
    // when the cancel comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    m_pStore->CancelImportLandmarks();
    for (int i = 0; i < 5; ++i)
        m_pTimer->TimerEvent();
    EXPECT_EQ(m_Heard.completions, 1) << "no import ends without a completion";
    EXPECT_EQ(Last(), "complete -3");
    EXPECT_EQ(Stored(), 1000);
}

// Documents written by python3, read by the real decoders: per file the points stored, the completion, and the names
// and altitudes of the first two.
TEST_F(LandmarkImport, DocumentsThroughTheDecoders)
{
    // Takes the fake decoder out, so that the files are parsed by the real ones.
    geoparser::IGeographicFileDecoder::SetMaker(nullptr);
    const std::string script = R"PY(
import json, sys
folder = sys.argv[1]
def kml(name, points):
    body = ''.join('<Placemark>%s<Point><coordinates>%s</coordinates></Point></Placemark>' % (
        ('<name>%s</name><description>%s</description>' % (p[0], p[1])) if p[0] else '',
        ','.join(repr(c) for c in p[2])) for p in points)
    open(folder + '/' + name, 'w').write('<?xml version="1.0"?><kml xmlns="http://www.opengis.net/kml/2.2">'
                                         '<Document>%s</Document></kml>' % body)
def geojson(name, points):
    # The elevation as the GeoJSON decoder reads it: the "ele" property.
    features = [{'type': 'Feature',
                 'properties': dict(({'name': p[0], 'description': p[1]} if p[0] else {}),
                                    **({'ele': p[2][2]} if len(p[2]) > 2 else {})),
                 'geometry': {'type': 'Point', 'coordinates': p[2][:2]}} for p in points]
    open(folder + '/' + name, 'w').write(json.dumps({'type': 'FeatureCollection', 'features': features}))
many = [('P%d' % i, 'd', [7.0 + i * 1e-4, 45.0]) for i in range(2500)]
first = [('Hut', 'Wooden', [7.0, 45.0, 12.7]), ('', '', [8.0, 46.0])]
outside = first + [('Far', '', [180.05, 10.0])]
for write, ext in ((kml, 'kml'), (geojson, 'json')):
    write('none.' + ext, [])
    write('many.' + ext, many)
    write('first.' + ext, first)
    write('outside.' + ext, outside)
    open(folder + '/broken.' + ext, 'w').write('<kml><Document><Placemark>' if ext == 'kml' else '{"type": "Feat')
)PY";
    {
        std::FILE* f = std::fopen(File("write.py").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(script.c_str(), f);
        std::fclose(f);
    }
    ASSERT_EQ(std::system(("python3 '" + File("write.py") + "' '" + m_Folder + "'").c_str()), 0);

    // In "outside" the two good points share a batch with the one at longitude 180.05, so all
    // three are rolled back and nothing is stored. In "first" the altitude 12.7 is cut to 12 and
    // the point without one gets 0.
    const struct {
        const char* name;
        int stored, result;
        const char* first;
    } cases[] = {
        {"none", 0, 0, ""},
        {"many", 2500, 0, "P0/d 0"},
        {"first", 2, 0, "Hut/Wooden 12|/ 0"},
        {"outside", 0, -15, ""},
        {"broken", 0, -15, ""},
    };
    for (const auto& [format, ext] : {std::make_pair(qor::LFF_Kml, "kml"), std::make_pair(qor::LFF_GeoJson, "json")})
        for (const auto& c : cases) {
            // Every case counts from an empty store, since the landmarks of the previous file
            // would otherwise be included.
            ASSERT_EQ(m_pStore->RemoveAllLandmarks(), 0);
            m_Heard.completions = 0;
            const std::string file = std::string(c.name) + "." + ext;
            ASSERT_EQ(m_pStore->ImportLandmarks(qorImpl::CString(File(file).c_str(), -1), format, icon::IconImpl(5), -1,
                          qor::Listener<qor::IProgressListener>(&m_Heard)),
                0)
                << file;
            ASSERT_TRUE(Finish()) << file;
            EXPECT_EQ(Last(), "complete " + std::to_string(c.result)) << file;
            EXPECT_EQ(Stored(), c.stored) << file;
            // The first two landmarks as "name/description altitude"; of a GeoJSON document only the altitudes (its
            // decoder reports no feature names).
            CLandmarkStorage::TLandmarkList list;
            ASSERT_EQ(m_pStore->GetLandmarks(list, -2), 0);
            std::string seen, expected = c.first;
            // Of "many" only the first landmark is compared, as its expected text names just one.
            for (int i = 0; i < list.GetCount() && i < (c.stored > 2 ? 1 : 2); ++i) {
                const auto& l = static_cast<const qorImpl::CLandmark&>(*list.GetItem(i));
                seen += std::string(i ? "|" : "") + Utf8(l.GetName()) + "/" + Utf8(l.GetDescription()) + " " +
                    std::to_string(static_cast<int>(l.GetCoordinates().GetAltitude()));
            }
            if (format == qor::LFF_GeoJson) {
                // Strips the "name/description " part from both texts: "Hut/Wooden 12|/ 0" becomes
                // "12|0", and "P0/d 0" becomes "0".
                for (std::string* text : {&seen, &expected})
                    *text = std::regex_replace(*text, std::regex("[^| ]*/[^ ]* "), "");
            }
            EXPECT_EQ(seen, expected) << file;
        }
}

} // namespace LandmarkImportThreads_test
} // namespace
