#include "mapbenchdata.h"

#include "Platform/IO/FileTestUtil.h"
#include "support/QmlSdkDataTree.h"
#include "support/WorldMapDBTestSupport.h"
#include <Renderer/FontRenderer.h>

#include <QDirIterator>
#include <QFileInfo>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

static void InitBundle()
{
    // The bundle is in the linked library, whose registration nothing else pulls in.
    Q_INIT_RESOURCE(qorvanedata);
}

namespace qorbench {

namespace {

bool g_example = false;

bool BundleHoldsAWorldMap()
{
    QDirIterator it(QStringLiteral(":/__QORVANE_DATA__"), {QStringLiteral("WM_*.map")}, QDir::Files,
                    QDirIterator::Subdirectories);
    return it.hasNext();
}

} // namespace

bool UseMapBenchData(const char* exampleFolder)
{
    InitBundle();
    if (BundleHoldsAWorldMap()) {
        // A copy: the engine writes caches and settings into its data folder.
        static qortest::FileScratch dir;
        const std::filesystem::path data = std::filesystem::path(dir.path()) / "data";
        std::error_code error;
        std::filesystem::create_directories(data, error);
        if (exampleFolder && QFileInfo::exists(QString::fromUtf8(exampleFolder)))
            std::filesystem::copy(exampleFolder, data, std::filesystem::copy_options::recursive, error);
        if (error)
            return false;
        ::unsetenv("QORVANE_RESOURCES_PATH");
        ::setenv("QORVANE_DATA_PATH", data.c_str(), 1);
        g_example = true;
        return true;
    }
    qortest::UseSdkDataTreeForQml();
    // Kept until exit: the SDK reads maps through it while it runs.
    static std::unique_ptr<qortest::ScopedMapListStorage> storage(new qortest::ScopedMapListStorage());
    renderer::CFontRenderer::SetInitCallback([](pz::FontRenderer&) { return true; });
    return true;
}

bool UsesExampleData() { return g_example; }

} // namespace qorbench
