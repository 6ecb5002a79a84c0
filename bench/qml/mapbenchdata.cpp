#include "mapbenchdata.h"

#include "Platform/IO/FileTestUtil.h"
#include <support/QmlBenchEnvironment.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

static void InitBundle()
{
    // The bundle is in the linked library, whose registration nothing else pulls in.
    Q_INIT_RESOURCE(qorvanedata);
}

namespace qorbench {

bool UseMapBenchData(const char* exampleFolder)
{
    InitBundle();
    QDirIterator maps(QStringLiteral(":/__QORVANE_DATA__"), {QStringLiteral("WM_*.map")}, QDir::Files,
                      QDirIterator::Subdirectories);
    if (!maps.hasNext()) {
        std::fprintf(stderr, "the module's resource bundle holds no world map\n");
        return false;
    }
    // A copy: the engine writes caches and settings into its data folder. Made before the Qt-side
    // manager, so removed after it released the engine.
    static qortest::FileScratch dir;
    const std::filesystem::path data = std::filesystem::path(dir.path()) / "data";
    std::error_code error;
    std::filesystem::copy(exampleFolder, data, std::filesystem::copy_options::recursive, error);
    if (error) {
        std::fprintf(stderr, "cannot copy the example's data folder %s: %s\n", exampleFolder, error.message().c_str());
        return false;
    }
    ::unsetenv("QORVANE_RESOURCES_PATH");
    ::setenv("QORVANE_DATA_PATH", data.c_str(), 1);
    return true;
}

bool UseExampleBenchData()
{
    const QByteArray example = qEnvironmentVariableIsSet("QOR_BENCH_EXAMPLE_DATA")
                                   ? qgetenv("QOR_BENCH_EXAMPLE_DATA")
                                   : QFile::encodeName(QCoreApplication::applicationDirPath() +
                                                       QStringLiteral("/../apps/MapDemo/data"));
    return UseMapBenchData(example.constData());
}

void SetQuickBenchEnvironment()
{
    UseQuietQmlEnvironment();
    // The module is the linked one: an import path holding the built module would load a second copy.
    ::unsetenv("QML2_IMPORT_PATH");
    // Qt delays each window update by this idle time (5 ms unless set): the same wait on both sides
    // would hide most of the difference in their work.
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"))
        ::setenv("QT_QPA_UPDATE_IDLE_TIME", "0", 1);
}

} // namespace qorbench
