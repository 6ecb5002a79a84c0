// The engine behind the positioning interface's seams: the live source over the sensor manager
// and the position providers of the engine, installed only where no maker is set.
#include <Engine/ApiImpl/SenseDataSource.h>

#include <EventSource/DataSource/IDataSourceFactory.h>
#include <EventSource/PositionProviders/PositionProvider.h>
#include <support/PlatformFixture.h>
#include <support/ScriptedLogReader.h>

#include <gtest/gtest.h>

namespace {
namespace SenseEngineMakers_test {

using Seams = qorImpl::SenseEngineSeams;

class SenseEngineMakersTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        Seams::UninstallEngine();
        qortest::PlatformTest::TearDown();
    }
};

TEST_F(SenseEngineMakersTest, TheLiveSourceAndTheProvidersOfTheEngine)
{
    Seams::InstallEngine();
    pz::shared_ptr<esm::datasource::IDataSource> live;
    ASSERT_TRUE(Seams::TLiveSource::GetMaker());
    ASSERT_TRUE(Seams::TLiveSource::GetMaker()(live));
    ASSERT_TRUE(live);
    EXPECT_EQ(live->GetDataSourceType(), 0);
    const auto made = Seams::TProvider::GetMaker()(live);
    EXPECT_EQ(made.first, 0);
    ASSERT_TRUE(dynamic_cast<esm::newdp::PositionProvider*>(made.second.get()));
    EXPECT_EQ(made.second->GetType(), 0);

    const auto playback = esm::datasource::IDataSourceFactory::CreatePlaybackDataSource(
        pz::make_shared<qortest::ScriptedLogReader>(1000, 1000, std::vector<qortest::ScriptedLogReader::TSet>{{0, {1}}}));
    const auto played = Seams::TPlaybackProvider::GetMaker()(playback);
    EXPECT_EQ(played.first, 0);
    EXPECT_TRUE(dynamic_cast<esm::newdp::LogPositionProvider*>(played.second.get()));

    Seams::UninstallEngine();
    EXPECT_FALSE(Seams::TLiveSource::GetMaker());
    EXPECT_FALSE(Seams::TProvider::GetMaker());
    EXPECT_FALSE(Seams::TPlaybackProvider::GetMaker());
}

TEST_F(SenseEngineMakersTest, AMakerAlreadySetStaysAndIsNotTakenBack)
{
    Seams::TLiveSource::SetMaker([](pz::shared_ptr<esm::datasource::IDataSource>&) { return false; });
    Seams::InstallEngine();
    pz::shared_ptr<esm::datasource::IDataSource> live;
    EXPECT_FALSE(Seams::TLiveSource::GetMaker()(live));
    Seams::UninstallEngine();
    ASSERT_TRUE(Seams::TLiveSource::GetMaker());
    Seams::TLiveSource::RemoveMaker();
}

} // namespace SenseEngineMakers_test
} // namespace
