// The data source factory: the extension table over the real log readers, playback over a given
// reader and the live source.
#include <EventSource/DataSource/IDataSourceFactory.h>

#include <support/CaptureLog.h>
#include <support/PlatformFixture.h>
#include <support/PositionLogFiles.h>
#include <support/RecordingFileBytes.h>
#include <support/ScriptedLogReader.h>
#include <support/WrittenRecording.h>

#include <gtest/gtest.h>

#include <Platform/IO/FileUtils.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include <string>

namespace DataSourceFactory_test {

using esm::datasource::IDataSourceFactory;
using esm::datastorage::EStorageType;

const char* const kGpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
                         "<trk><trkseg><trkpt lat=\"48.1\" lon=\"11.5\"><time>2024-01-01T10:00:00Z</time></trkpt>"
                         "<trkpt lat=\"48.1001\" lon=\"11.5\"></trkpt></trkseg></trk></gpx>\n";

class DataSourceFactoryTest : public qortest::PlatformTest {
protected:
    static pz::shared_ptr<esm::datasource::IPlaybackDataSource> Open(const std::string& path)
    {
        return IDataSourceFactory::CreatePlaybackDataSource(pz::StringA(path.c_str()));
    }
};

TEST_F(DataSourceFactoryTest, TheExtensionTableInOrderExactAndCaseSensitive)
{
    const struct {
        const char16_t* extension;
        int type;
    } cases[] = {{u"xq", 1},   {u"mp4", 1}, {u"mov", 1}, {u"avi", 1}, {u"nmea", 3}, {u"gnss", 4}, {u"gpx", 5},
                 {u"GPX", 0},  {u"Xq", 0},  {u"gpx ", 0}, {u" gpx", 0}, {u"gp", 0},  {u"gpxx", 0}, {u"", 0},
                 {u"kml", 0},  {u"mp", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(IDataSourceFactory::StorageTypeOfExtension(c.extension)), c.type)
            << pz::StringA(pz::StringW(c.extension)).GetString();
    }
}

TEST_F(DataSourceFactoryTest, FilesGetTheReaderOfTheirExtensionOrNothingAndNothingIsLogged)
{
    qortest::ScopedCaptureLog log;
    qortest::TempLog gpx(kGpx, "track.gpx");
    qortest::TempLog upper(kGpx, "track.GPX");
    qortest::TempLog bare(kGpx, "track");
    qortest::TempLog nmea(qortest::NmeaSentence("GPGGA,081510.000,5230.000,N,01322.250,E,1,07,1.2,35.0,M,44.0,M,,") + "\r\n" +
                              qortest::NmeaSentence("GPRMC,081510.000,A,5230.000,N,01322.250,E,022.4,084.4,230324,,") +
                              "\r\n",
                          "trip.nmea");
    qortest::TempLog video("not a recording of this system, just some video bytes", "clip.mp4");
    // A recording behind 32 bytes of video.
    const std::string bytes = qortest::WrittenRecording(
        "type 1 Position\nmin-duration 0\nposition 1000 52.5 13.4\nposition 2000 52.5 13.4\nprefix 32 76\n");
    qortest::TempRecordingFile recorded("mp4");
    recorded.Write(bytes);
    qortest::TempRecordingFile plain("xq");
    plain.Write(bytes);

    const pz::shared_ptr<esm::datasource::IPlaybackDataSource> track = Open(gpx.path());
    ASSERT_TRUE(track);
    EXPECT_EQ(track->GetStorageType(), 5);
    EXPECT_EQ(track->GetDataSourceType(), 1);
    EXPECT_EQ(track->GetState(), esm::datasource::Stopped);
    const pz::shared_ptr<esm::datasource::IPlaybackDataSource> sentences = Open(nmea.path());
    ASSERT_TRUE(sentences);
    EXPECT_EQ(sentences->GetStorageType(), 3);
    for (const qortest::TempRecordingFile* file : {&recorded, &plain}) {
        const pz::shared_ptr<esm::datasource::IPlaybackDataSource> own = Open(file->Path());
        ASSERT_TRUE(own) << file->Path();
        EXPECT_EQ(own->GetStorageType(), 1);
    }

    EXPECT_FALSE(Open(upper.path()));
    EXPECT_FALSE(Open(bare.path()));
    EXPECT_FALSE(Open(video.path()));
    EXPECT_FALSE(Open("/nonexistent/folder/track.gpx"));
    EXPECT_FALSE(Open(""));
    EXPECT_TRUE(log.lines().empty());
}

// The extension is the text after the last dot of the whole path: a dotted folder over a file
// without one gives "d/track", which no reader takes, even for a folder named like a GPX file.
TEST_F(DataSourceFactoryTest, AFolderWithADotLendsItsTextAsExtension)
{
    const std::string folder = "/tmp/qor_factory_" + std::to_string(::getpid()) + ".gpx";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string path = folder + "/track";
    {
        std::ofstream(path) << kGpx;
    }
    const pz::StringW wide(pz::StringA(path.c_str()));
    EXPECT_STREQ(pz::StringA(pz::StringW(pz::Files::GetFileType(wide.GetPtr()))).GetString(), "gpx/track");
    EXPECT_FALSE(Open(path));
    std::remove(path.c_str());
    ::rmdir(folder.c_str());
}

TEST_F(DataSourceFactoryTest, PlaybackOverAGivenReaderAndTheLiveSource)
{
    EXPECT_FALSE(IDataSourceFactory::CreatePlaybackDataSource(pz::shared_ptr<esm::datastorage::ILogReader>()));
    auto reader = pz::make_shared<qortest::ScriptedLogReader>(1000, 1000, std::vector<qortest::ScriptedLogReader::TSet>{{0, {1}}});
    const pz::shared_ptr<esm::datasource::IPlaybackDataSource> played = IDataSourceFactory::CreatePlaybackDataSource(reader);
    ASSERT_TRUE(played);
    EXPECT_EQ(played->GetDataSourceType(), 1);

    const pz::shared_ptr<esm::datasource::ILiveDataSource> first =
        IDataSourceFactory::CreateLiveSensorsDataSource(pz::shared_ptr<esm::livesensors::ISensorsManager>());
    const pz::shared_ptr<esm::datasource::ILiveDataSource> second =
        IDataSourceFactory::CreateLiveSensorsDataSource(pz::shared_ptr<esm::livesensors::ISensorsManager>());
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->GetDataSourceType(), 0);
    // Without a manager the source has no sensor kinds, yet plays and keeps the route.
    EXPECT_EQ(first->GetAvailableDataTypes().size(), 1u);
    EXPECT_TRUE(first->StartSource());
    EXPECT_EQ(first->GetState(), esm::datasource::Playing);
    EXPECT_TRUE(first->StopSource());
}

} // namespace DataSourceFactory_test
