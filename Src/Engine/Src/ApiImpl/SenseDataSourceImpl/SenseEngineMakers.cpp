// The engine behind the positioning interface's sources: the live source over the device's
// sensor manager and the position providers over engine sources.
#include <Engine/ApiImpl/SenseDataSource.h>

#include <EventSource/DataSource/IDataSourceFactory.h>
#include <EventSource/LiveSensors/SensorsManager.h>
#include <EventSource/PositionProviders/IPositionProvider.h>

namespace qorImpl {

namespace {

// Remembers which seams got their maker from InstallEngine, so that UninstallEngine removes just
// those and leaves a maker set by other code.
struct TInstalled {
    bool live = false, provider = false, playback = false;
};

// One record for the process, shared by install and uninstall; no lock is taken around it here.
TInstalled& Installed()
{
    static TInstalled installed;
    return installed;
}

} // namespace

void SenseEngineSeams::InstallEngine()
{
    TInstalled& installed = Installed();
    // A seam that already has a maker keeps it and its flag is not touched. With a provider maker
    // set beforehand, provider stays false and uninstalling leaves that maker in place.
    if (!TLiveSource::GetMaker()) {
        TLiveSource::SetMaker([](pz::shared_ptr<esm::datasource::IDataSource>& out) {
            pz::shared_ptr<esm::livesensors::ISensorsManager> manager = esm::livesensors::ISensorsManager::GetInstance();
            // Without a sensors manager the maker reports failure and leaves out as it was.
            if (!manager)
                return false;
            out = esm::datasource::IDataSourceFactory::CreateLiveSensorsDataSource(std::move(manager));
            return true;
        });
        installed.live = true;
    }
    if (!TProvider::GetMaker()) {
        TProvider::SetMaker([](const pz::shared_ptr<esm::datasource::IDataSource>& source) {
            return esm::newdp::IPositionProvider::Produce(source);
        });
        installed.provider = true;
    }
    if (!TPlaybackProvider::GetMaker()) {
        TPlaybackProvider::SetMaker([](const pz::shared_ptr<esm::datasource::IPlaybackDataSource>& source) {
            return esm::newdp::IPositionProvider::Produce(source);
        });
        installed.playback = true;
    }
}

void SenseEngineSeams::UninstallEngine()
{
    TInstalled& installed = Installed();
    if (installed.live)
        TLiveSource::RemoveMaker();
    if (installed.provider)
        TProvider::RemoveMaker();
    if (installed.playback)
        TPlaybackProvider::RemoveMaker();
    // Cleared so that a repeated call does not remove a maker set in the meantime.
    installed = TInstalled();
}

} // namespace qorImpl
