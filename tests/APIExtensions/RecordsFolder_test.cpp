// The records folder and the log metadata object over recordings of the recording writer in a
// temporary folder.
#include <APIExtensions/RecordsFolder.h>

#include "support/BinaryLogWriterFixture.h"
#include "support/FakeSdkServices.h"
#include "support/SdkObjectTest.h"
#include "support/VtableSlot.h"
#include <EventSource/DataStorage/LogUtils.h>
#include <EventSource/DataStorage/Metadata.h>
#include <RecordingWriter/RecordingWriter.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {
namespace RecordsFolder_test {

namespace fs = std::filesystem;
using esm::datastorage::TMetadata;
using qorImpl::LogMetaImpl;
using qorImpl::RecordsFolderImpl;

std::string Utf8(const qor::IString& text) { return text.ConvertToString(0, -1); }

// Holds one records folder object per test, made on the first call of Folder(). A test can
// therefore put recordings and other files in place, or look at paths, before the object exists.
class RecordsFolderTest : public qortest::SdkObjectTest {
protected:
    void TearDown() override
    {
        // Null when the test never called Folder(), or when it took over the release itself, as
        // the test of a late release does.
        if (m_pFolder)
            m_pFolder->Release();
        // The fixture's members are destroyed after TearDown, so the texts are dropped by hand
        // while the base class still has its services up.
        m_texts.clear();
        SdkObjectTest::TearDown();
    }
    // A recording named name of the positions from 0 to endMs, one a second.
    std::string Record(const std::string& name, long endMs, const std::string& more = "")
    {
        // The lines in more follow the track, so an extra position needs a time after the track's,
        // such as 21000 after a track to 20000.
        const std::string list = "name " + name + "\nmin-duration 0\ntype 1 Position\ntrack 0 " +
                                 std::to_string(endMs) + " 1000 52.5 13.4 0.0005 0.001\n" + more;
        const recordingwriter::Result result = recordingwriter::WriteRecording(list, m_records.Path());
        // EXPECT, since an ASSERT returns without a value and does not compile in a function that
        // returns a string. After a failed write the test goes on with whatever path the result
        // holds.
        EXPECT_TRUE(result.m_ok) << result.m_error;
        return result.m_path;
    }
    // Puts a file that is no recording into the folder. An output stream does not create
    // directories, so the folder is made first; the temporary stream closes at the end of its
    // statement, so the text is on disk when the path is returned.
    std::string Junk(const std::string& name)
    {
        fs::create_directories(m_records.Path());
        const std::string path = m_records.Path() + "/" + name;
        std::ofstream(path) << "no recording here";
        return path;
    }
    qor::IRecordsFolder& Folder()
    {
        // Later calls give the same object, even when the test has deleted the directory in
        // between, so nothing recreates it behind the test's back.
        if (!m_pFolder) {
            EXPECT_EQ(RecordsFolderImpl::Produce(m_pFolder, qor::String(m_records.Path().c_str())), 0);
        }
        return *m_pFolder;
    }
    static std::vector<std::string> Texts(const qor::IList<qor::IString>& list)
    {
        std::vector<std::string> out;
        for (const qor::String& text : list.ToStd())
            out.push_back(Utf8(*text));
        return out;
    }
    // Names of the regular files directly in the folder. Directories are left out, so one that a
    // test creates, such as taken.gpx, does not show up here.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(m_records.Path()))
            if (entry.is_regular_file())
                out.push_back(entry.path().filename().string());
        // Directory iteration has no specified order; without the sort the comparisons with fixed
        // lists would depend on the file system.
        std::sort(out.begin(), out.end());
        return out;
    }

    // A text that lives as long as the test.
    const qor::IString& S(const std::string& text)
    {
        // A deque keeps its elements in place when more are added at the end, so several S() calls
        // within one ExportLog call do not disturb each other's strings. A vector could move them.
        m_texts.emplace_back(text.c_str());
        return *m_texts.back();
    }

    qortest::RecordsFolder m_records;
    // Owned by the fixture and released in TearDown; a test that releases it itself has to set
    // this to null first.
    qor::IRecordsFolder* m_pFolder = nullptr;
    std::deque<qor::String> m_texts;
};

TEST_F(RecordsFolderTest, ProduceCreatesAMissingFolderAcceptsAFileAndRefusesAnUncreatableOne)
{
    // Junk also creates the records folder, so in the first case just the last path component is
    // missing.
    const std::string plain = Junk("plain");
    struct Case {
        const char* name;
        std::string path;
        int result;
    } const cases[] = {
        {"missing folder", m_records.Path() + "/new", 0},
        {"plain file", plain, 0},
        {"below a plain file", plain + "/sub", -14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as a non-null address that is not used as a folder. If a failing Produce left the
        // pointer alone, the null check below would catch it.
        qor::IRecordsFolder* folder = reinterpret_cast<qor::IRecordsFolder*>(&m_records);
        EXPECT_EQ(RecordsFolderImpl::Produce(folder, qor::String(c.path.c_str())), c.result);
        EXPECT_EQ(folder != nullptr, c.result == 0);
        EXPECT_TRUE(fs::exists(c.path) == (c.result == 0));
        if (folder) {
            folder->Release();
        }
    }
    // The existence check in the loop would also accept a file, so the kind is checked separately.
    EXPECT_TRUE(fs::is_directory(m_records.Path() + "/new"));
}

// A path with no file gives -11, a file that is no recording gives -15, and both leave the
// caller's pointer null.
TEST_F(RecordsFolderTest, ProduceMetaTellsNothingThereFromNoRecording)
{
    // A position lies between the two sound marks, so they carry different coordinates and swapped
    // marks would be noticed.
    const std::string trip = Record("trip", 20000, "soundmark\nposition 21000 52.6 13.5\nsoundmark\n");
    const std::string junk = Junk("junk.xq");
    qor::ILogMetadata* meta = reinterpret_cast<qor::ILogMetadata*>(&m_records);
    EXPECT_EQ(RecordsFolderImpl::ProduceMeta(meta, qor::String((m_records.Path() + "/none.xq").c_str())), -11);
    EXPECT_EQ(meta, nullptr);
    EXPECT_EQ(RecordsFolderImpl::ProduceMeta(meta, qor::String(junk.c_str())), -15);
    EXPECT_EQ(meta, nullptr);
    ASSERT_EQ(RecordsFolderImpl::ProduceMeta(meta, qor::String(trip.c_str())), 0);
    ASSERT_NE(meta, nullptr);

    // The expected values come from reading the same file directly, without the folder class.
    pz::shared_ptr<TMetadata> stored = esm::datastorage::LogUtils::GetLogMetadata(m_records.Wide(trip));
    ASSERT_TRUE(stored);
    const auto& marks = meta->GetSoundMarks().ToStd();
    ASSERT_EQ(marks.size(), stored->m_soundMarks.size());
    // Two empty lists would agree as well. The fixed count rules that out and keeps marks[1] below
    // in range.
    ASSERT_EQ(marks.size(), 2u);
    for (size_t i = 0; i < marks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(marks[i].timestamp, stored->m_soundMarks[i].m_offset);
        EXPECT_DOUBLE_EQ(marks[i].position->GetLatitude(), stored->m_soundMarks[i].m_latitude);
        EXPECT_DOUBLE_EQ(marks[i].position->GetLongitude(), stored->m_soundMarks[i].m_longitude);
        EXPECT_EQ(marks[i].position->GetAltitude(), 0.0);
    }
    // A fixed number from the recording's own text, so the check does not rest solely on two
    // readings of the file agreeing.
    EXPECT_DOUBLE_EQ(marks[1].position->GetLatitude(), 52.6);
    EXPECT_EQ(meta->GetDurationInMillis(), stored->GetDurationInMillis());
    meta->Release();
}

// The names sort in the order in which the files are written, so the expected order fits both
// newest by name and newest by writing time; this test does not tell them apart. The junk file's
// name falls between two recordings, where it would show up if it were listed.
TEST_F(RecordsFolderTest, ListsHoldTheReadableRecordingsNewestFirstAfterWhatTheListHeld)
{
    const std::string first = Record("2024-01-01_10-00-00_000", 5000);
    Junk("2024-01-02_10-00-00_000.xq");
    const std::string second = Record("2024-01-03_10-00-00_000", 5000);
    const std::string third = Record("2024-01-04_10-00-00_000", 5000);

    qor::List<qor::String> list;
    // An entry put in beforehand shows that the call appends and does not clear the list.
    list.push_back(qor::String("held"));
    Folder().GetLogsList(*list.get());
    EXPECT_EQ(Texts(*list.getConst()), (std::vector<std::string>{"held", third, second, first}));

    EXPECT_EQ(Folder().MarkLogProtected(S(second)), 0);
    qor::List<qor::String> protectedOnes;
    Folder().GetProtectedLogsList(*protectedOnes.get());
    EXPECT_EQ(Texts(*protectedOnes.getConst()), std::vector<std::string>{second});

    // A folder that can no longer be listed leaves the list as it was.
    fs::remove_all(m_records.Path());
    Folder().GetLogsList(*list.get());
    Folder().GetProtectedLogsList(*list.get());
    // The held text and the three recordings from the first call; a cleared list or a second set
    // of entries would change the count.
    EXPECT_EQ(list.getConst()->GetCount(), 4);
}

TEST_F(RecordsFolderTest, MarksAndDeletionAnswerZeroOrMinusOne)
{
    const std::string trip = Record("trip", 5000);
    const std::string other = Record("other", 5000);
    const std::string junk = Junk("junk.xq");
    const std::string none = m_records.Path() + "/none.xq";

    EXPECT_EQ(Folder().MarkLogUploaded(S(trip)), 0);
    EXPECT_EQ(Folder().MarkLogProtected(S(trip)), 0);
    for (const std::string& path : {junk, none}) {
        EXPECT_EQ(Folder().MarkLogUploaded(S(path)), -1) << path;
        EXPECT_EQ(Folder().MarkLogProtected(S(path)), -1) << path;
    }
    // Read by path and not through the folder object, so the marks must have reached the
    // recording. Both are expected, so setting the second must not undo the first.
    pz::shared_ptr<TMetadata> marked = esm::datastorage::LogUtils::GetLogMetadata(m_records.Wide(trip));
    ASSERT_TRUE(marked);
    EXPECT_TRUE(marked->IsUploaded());
    EXPECT_TRUE(marked->IsProtected());
    pz::shared_ptr<TMetadata> untouched = esm::datastorage::LogUtils::GetLogMetadata(m_records.Wide(other));
    ASSERT_TRUE(untouched);
    EXPECT_FALSE(untouched->IsUploaded());
    EXPECT_FALSE(untouched->IsProtected());

    EXPECT_EQ(Folder().DeleteLog(S(trip)), 0);
    // The first call removed the file, so the same path now answers like one that never existed.
    EXPECT_EQ(Folder().DeleteLog(S(trip)), -1);
    EXPECT_EQ(Folder().DeleteLog(S(none)), -1);
    EXPECT_EQ(Files(), (std::vector<std::string>{"junk.xq", "other.xq"}));
}

TEST_F(RecordsFolderTest, DurationInWholeSecondsOfReadableRecordingsOnly)
{
    // The last position at 40700 ends the recording off a whole second: a duration of 40700 ms
    // gives 40 by integer division, where rounding would give 41.
    const std::string trip = Record("trip", 40000, "position 40700 52.6 13.5\n");
    const std::string junk = Junk("junk.xq");
    pz::shared_ptr<TMetadata> stored = esm::datastorage::LogUtils::GetLogMetadata(m_records.Wide(trip));
    ASSERT_TRUE(stored);
    // Unreadable recordings answer 0, so a stored duration under a second would let the comparison
    // below pass without proving anything.
    ASSERT_GT(stored->GetDurationInMillis(), 1000);
    EXPECT_EQ(Folder().GetLogDurationInSeconds(S(trip)),
              uint64_t(stored->GetDurationInMillis() / 1000));
    for (const std::string& path : {junk, m_records.Path() + "/none.xq", std::string()}) {
        EXPECT_EQ(Folder().GetLogDurationInSeconds(S(path)), 0u) << path;
    }
}

TEST_F(RecordsFolderTest, ExportLeavesNoFileWhenItCannotExportAndNeverLeavesTheFolder)
{
    const std::string trip = Record("trip", 5000);
    // A directory already has the name that output "taken" gets with its extension, so the file
    // cannot be opened for writing.
    fs::create_directories(m_records.Path() + "/taken.gpx");
    struct Case {
        const char* name;
        // Kept as int and cast at the call, so that the table can hold 7, which is no exporter's
        // type.
        int type;
        const char* output;
        int result;
    } const cases[] = {
        {"type outside the table", 7, "", -1},
        {"output that cannot be opened", 1, "taken", -1},
        {"separator", 1, "../escaped", -15},
        {"other separator", 1, "..\\escaped", -15},
        {"parent folder", 1, "..", -15},
        {"nested", 1, "sub/trip", -15},
    };
    const std::vector<std::string> before = Files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Folder().ExportLog(S(trip), qor::EFileType(c.type), S(c.output)),
                  c.result);
        EXPECT_EQ(Files(), before);
        // Where "../escaped" would land. On a platform where the backslash is an ordinary
        // character, "..\\escaped" would instead become a file inside the folder, which the
        // comparison of file lists catches.
        EXPECT_FALSE(fs::exists(m_records.Path() + "/../escaped.gpx"));
    }
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t Count(const std::string& text, const std::string& piece)
{
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

TEST_F(RecordsFolderTest, GpxExportGoesIntoTheRecordsFolderWhereverTheRecordingLies)
{
    // 52 positions: a segment of 51 and one of 1.
    const std::string trip = Record("trip", 52000);
    const std::string junk = Junk("junk.xq");
    qortest::RecordsFolder elsewhere;
    const recordingwriter::Result away = recordingwriter::WriteRecording(
        "name away\nmin-duration 0\ntype 1 Position\ntrack 0 3000 1000 52.5 13.4 0.0005 0\n", elsewhere.Path());
    ASSERT_TRUE(away.m_ok) << away.m_error;

    // With no output name given, the file takes the recording's own name: trip.xq becomes
    // trip.gpx.
    EXPECT_EQ(Folder().ExportLog(S(trip), qor::EFileType::Gpx, S("")), 0);
    std::ifstream in(m_records.Path() + "/trip.gpx");
    const std::string gpx((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Count(gpx, "<trkpt "), 52u);
    EXPECT_EQ(Count(gpx, "<trkseg>"), 2u);
    // The closing tag and its newline are seven characters; finding them at the very end shows
    // that the export was written to completion.
    EXPECT_EQ(gpx.substr(gpx.size() - 7), "</gpx>\n");

    EXPECT_EQ(Folder().ExportLog(S(away.m_path), qor::EFileType::Gpx, S("named")), 0);
    EXPECT_TRUE(fs::exists(m_records.Path() + "/named.gpx"));
    EXPECT_FALSE(fs::exists(elsewhere.Path() + "/named.gpx"));

    // The exporter cannot read the recording: its output goes.
    EXPECT_EQ(Folder().ExportLog(S(junk), qor::EFileType::Gpx, S("")), -1);
    EXPECT_EQ(Files(), (std::vector<std::string>{"junk.xq", "named.gpx", "trip.gpx", "trip.xq"}));
}

TEST_F(RecordsFolderTest, EachFileTypeWritesItsExtensionThroughItsExporter)
{
    const std::string trip = Record("trip", 5000);
    struct Case {
        qor::EFileType type;
        const char* file;
        const char* begins;
    } const cases[] = {
        {qor::EFileType::Nmea, "trip.nmea", "$GPGGA,"},
        {qor::EFileType::Gpx, "trip.gpx", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx "},
        {qor::EFileType::Kml, "trip.kml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml "},
        {qor::EFileType::GeoJson, "trip.json", "{\n\"type\":\"FeatureCollection\",\n"},
        {qor::EFileType::Csv, "trip.csv", "POSITION;timestamp=0;lat=52.50000;lon=13.40000;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(Folder().ExportLog(S(trip), c.type, S("")), 0);
        std::ifstream in(m_records.Path() + "/" + c.file);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Compares just the first characters. A file that is missing or too short compares unequal
        // and fails the check without throwing.
        EXPECT_EQ(text.compare(0, std::strlen(c.begins), c.begins), 0) << text.substr(0, 80);
    }
    // The exports pile up in one folder, so this also shows that no type overwrites another's file
    // or the recording.
    EXPECT_EQ(Files(), (std::vector<std::string>{"trip.csv", "trip.gpx", "trip.json", "trip.kml", "trip.nmea", "trip.xq"}));
}

TEST_F(RecordsFolderTest, ConverterExportIsRefusedAndNeverCompletes)
{
    const std::string trip = Record("trip", 5000);
    int calls = 0;
    EXPECT_EQ(Folder().ExportLog(S(trip), S("target"),
                                 [&calls](qor::String, int) { ++calls; }),
              -4);
    EXPECT_EQ(calls, 0);
}

TEST_F(RecordsFolderTest, ReleaseAfterTheSdkIsGoneDoesNothing)
{
    qor::IRecordsFolder& folder = Folder();
    // The test does the releasing from here on; otherwise TearDown would release the object again
    // after it is freed.
    m_pFolder = nullptr;
    DropRegistry();
    folder.Release();
    // Lives to the end of the test, so a registry is present for the call and for the release that
    // frees the object.
    qortest::ScopedRegistry again;
    // Still alive: it answers, and the second release frees it.
    EXPECT_EQ(folder.GetLogDurationInSeconds(S("")), 0u);
    folder.Release();
}

// A list of coordinates that gives at most cap new items.
class CappedCoordinates : public qor::IList<qor::ICoordinates> {
public:
    explicit CappedCoordinates(int cap) : m_cap(cap) {}
    int Assign(const qor::IList<qor::ICoordinates>&) override { return -1; }
    int GetCount() const override { return int(m_items.size()); }
    const qor::ICoordinates* GetItem(int index) const override { return m_items.at(size_t(index)).getConst(); }
    qor::ICoordinates* GetItemAccess(int index) override { return m_items.at(size_t(index)).get(); }
    int GetItem(qor::ICoordinates&, int) const override { return -1; }
    void RemoveAll() override { m_items.clear(); }
    int RemoveItem(int) override { return -1; }
    int AppendItem(const qor::ICoordinates&) override { return -1; }
    qor::ICoordinates* AppendItem() override
    {
        // A null item is how the list says it is full, which GetRoute has to notice. The copying
        // and inserting calls answer -1 or null and add nothing.
        if (int(m_items.size()) >= m_cap)
            return nullptr;
        m_items.emplace_back(0.0, 0.0, 0.0);
        return m_items.back().get();
    }
    int AddItem(const qor::ICoordinates&, int) override { return -1; }
    qor::ICoordinates* AddItem(int) override { return nullptr; }
    std::vector<qor::Coordinates>& ToStd() override { return m_items; }
    const std::vector<qor::Coordinates>& ToStd() const override { return m_items; }

private:
    int m_cap;
    std::vector<qor::Coordinates> m_items;
};

class LogMetaTest : public qortest::SdkObjectTest {
protected:
    void SetUp() override
    {
        SdkObjectTest::SetUp();
        // Made after the base SetUp, because its vectors need the platform heap.
        m_pMetadata = std::make_unique<TMetadata>();
    }
    // The metadata goes while the platform heap that holds its vectors is still up.
    void TearDown() override
    {
        m_pMetadata.reset();
        SdkObjectTest::TearDown();
    }
    // The object over a copy of the metadata.
    LogMetaImpl* Make() { return new LogMetaImpl(pz::make_shared<TMetadata>(*m_pMetadata)); }
    // The template that tests edit. Make() copies it, so later edits reach objects made afterwards
    // and leave earlier ones as they were.
    std::unique_ptr<TMetadata> m_pMetadata;
};

TEST_F(LogMetaTest, GettersReadTheMetadataAndPositionsKeepTheirAltitude)
{
    m_pMetadata->m_startTimestamp = 1000;
    m_pMetadata->m_endTimestamp = 61500;
    // Stored as longitude, then latitude, the reverse of the order that qor::Coordinates takes.
    m_pMetadata->m_startPosition = {13.4, 52.5};
    m_pMetadata->m_endPosition = {2.35, 48.85};
    m_pMetadata->m_uploaded = true;
    // Too large for 32 bits, so a narrowed size would show.
    m_pMetadata->m_logSize = 123456789012ull;
    LogMetaImpl* meta = Make();
    EXPECT_EQ(meta->GetStartTimestampInMillis(), 1000);
    EXPECT_EQ(meta->GetEndTimestampInMillis(), 61500);
    EXPECT_EQ(meta->GetDurationInMillis(), 60500);
    EXPECT_TRUE(meta->IsUploaded());
    EXPECT_FALSE(meta->IsProtected());
    EXPECT_EQ(meta->GetLogSize(), 123456789012ull);
    // The altitudes are set beforehand and must survive, as the metadata has none to give;
    // latitude and longitude must be overwritten.
    qor::Coordinates start(1.0, 2.0, 345.0), end(1.0, 2.0, -7.0);
    meta->GetStartPosition(*start.get());
    meta->GetEndPosition(*end.get());
    EXPECT_EQ(start->GetLatitude(), 52.5);
    EXPECT_EQ(start->GetLongitude(), 13.4);
    EXPECT_EQ(start->GetAltitude(), 345.0);
    EXPECT_EQ(end->GetLatitude(), 48.85);
    EXPECT_EQ(end->GetLongitude(), 2.35);
    EXPECT_EQ(end->GetAltitude(), -7.0);
    EXPECT_EQ(meta->GetSoundMarks().GetCount(), 0);
    meta->Release();
}

TEST_F(LogMetaTest, RouteAppendsOnePointPerItemAndStopsWhenTheListGivesNone)
{
    m_pMetadata->m_route = {{13.4, 52.5}, {13.5, 52.6}, {13.6, 52.7}};
    LogMetaImpl* meta = Make();
    struct Case {
        const char* name;
        int cap;
        int result;
        int count;
    } const cases[] = {{"room for all", 10, 0, 4}, {"room for one more", 2, -14, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CappedCoordinates list(c.cap);
        // One item is there before the call. With a cap of 2, the first route point fits, the
        // second gets null, and the result is -14 with two items left in the list. With a cap of
        // 10, the count is 1 + 3 = 4.
        list.AppendItem();
        EXPECT_EQ(meta->GetRoute(list), c.result);
        ASSERT_EQ(list.GetCount(), c.count);
        // Starts at 1 because item 0 was there before; item i holds route point i - 1.
        for (int i = 1; i < c.count; ++i) {
            EXPECT_EQ(list.GetItem(i)->GetLongitude(), m_pMetadata->m_route[size_t(i - 1)].first);
            EXPECT_EQ(list.GetItem(i)->GetLatitude(), m_pMetadata->m_route[size_t(i - 1)].second);
        }
    }
    meta->Release();

    m_pMetadata->m_route.clear();
    meta = Make();
    // A list that can give no item at all still yields 0, since an empty route asks for none.
    CappedCoordinates none(0);
    EXPECT_EQ(meta->GetRoute(none), 0);
    meta->Release();
}

TEST_F(LogMetaTest, KindsMapOverTheNarrowRange)
{
    // Public kind, the engine kind it asks for.
    const std::pair<int, int> asked[] = {{0, 2},  {1, 10}, {2, 7}, {3, 9},   {4, 12},  {5, 13},  {6, 6},
                                         {7, 8},  {8, 1},  {9, -1}, {10, 3}, {11, 11}, {13, -1}, {14, -1}};
    for (const auto& [qorKind, esmKind] : asked) {
        SCOPED_TRACE(qorKind);
        m_pMetadata->m_dataTypes = {{esmKind, u"asked"}};
        LogMetaImpl* meta = Make();
        EXPECT_TRUE(meta->IsDataTypeAvailable(qor::sense::EDataType(qorKind)));
        // Moves the recorded kind out of the known range, for example 2 to 102 or -1 to 99, so the
        // public kind must no longer be found.
        m_pMetadata->m_dataTypes = {{esmKind + 100, u"other"}};
        LogMetaImpl* other = Make();
        EXPECT_FALSE(other->IsDataTypeAvailable(qor::sense::EDataType(qorKind)));
        meta->Release();
        other->Release();
    }
    // Mount information is recorded but never asked for.
    m_pMetadata->m_dataTypes = {{14, u"MountInformation"}};
    LogMetaImpl* mount = Make();
    EXPECT_FALSE(mount->IsDataTypeAvailable(qor::sense::MountInformation));
    EXPECT_EQ(mount->GetAvailableDataTypes().getConst()->GetCount(), 0);
    mount->Release();

    m_pMetadata->m_dataTypes.clear();
    // Scrambled on purpose: the result follows the recorded order, not a sorted one. 13 gives 5, 1
    // gives 8 and 9 gives 3, while 14, 4, 5, 0, -1 and 15 give nothing. -1 is left out here
    // although asking for public kind 9 does match it.
    for (int kind : {14, 13, 1, 4, 9, 2, 5, 0, 12, 3, -1, 15, 11, 10, 8, 7, 6})
        m_pMetadata->m_dataTypes.push_back({kind, u""});
    LogMetaImpl* meta = Make();
    std::vector<int> got;
    // Kept in a variable because the loop runs over a vector inside it; a temporary at this place
    // could be gone before the first pass.
    const qor::List<qor::sense::EDataType> kinds = meta->GetAvailableDataTypes();
    for (qor::sense::EDataType kind : kinds.getConst()->ToStd())
        got.push_back(int(kind));
    EXPECT_EQ(got, (std::vector<int>{5, 8, 3, 0, 4, 10, 11, 1, 7, 2, 6}));
    meta->Release();
}

TEST(RecordsFolderSlots, InterfacesKeepTheirSlotOrder)
{
    using qortest::SlotOf;
    using F = qor::IRecordsFolder;
    // Callers compiled against the interface reach a virtual method by its slot number, so moving
    // or inserting one breaks them. The casts pick one ExportLog overload each; the two are not
    // neighbours but stand at slots 8 and 10.
    const size_t folder[] = {
        SlotOf(&F::GetProtectedLogsList),
        SlotOf(&F::GetLogsList),
        SlotOf(&F::MarkLogProtected),
        SlotOf(&F::MarkLogUploaded),
        SlotOf(&F::DeleteLog),
        SlotOf(&F::Release),
        SlotOf(static_cast<int (F::*)(const qor::IString&, const qor::IString&, std::function<void(qor::String, int)>)>(
            &F::ExportLog)),
        SlotOf(&F::GetLogDurationInSeconds),
        SlotOf(static_cast<int (F::*)(const qor::IString&, qor::EFileType, const qor::IString&)>(&F::ExportLog)),
    };
    for (size_t i = 0; i < sizeof(folder) / sizeof(folder[0]); ++i) {
        // The listed methods start at slot 2, so the nine entries must fill slots 2 to 10 without
        // a gap.
        EXPECT_EQ(folder[i], i + 2) << i;
    }
    using M = qor::ILogMetadata;
    const size_t meta[] = {
        SlotOf(&M::GetStartTimestampInMillis), SlotOf(&M::GetEndTimestampInMillis), SlotOf(&M::GetDurationInMillis),
        SlotOf(&M::GetStartPosition),          SlotOf(&M::GetEndPosition),          SlotOf(&M::GetRoute),
        SlotOf(&M::GetSoundMarks),             SlotOf(&M::IsDataTypeAvailable),     SlotOf(&M::GetAvailableDataTypes),
        SlotOf(&M::IsUploaded),                SlotOf(&M::IsProtected),             SlotOf(&M::GetLogSize),
        SlotOf(&M::Release),
    };
    for (size_t i = 0; i < sizeof(meta) / sizeof(meta[0]); ++i) {
        EXPECT_EQ(meta[i], i + 2) << i;
    }
}

} // namespace RecordsFolder_test
} // namespace
