// The module's embedded bundle, written at build time: the engine's own SDK starts on it as the
// default resources path, with the map example's data folder (the town's region) as its data path.
#include <xqmanager.h>

#include <API/Sdk.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {
namespace qorvanedata_test {

QString BuildPath(const char* relative)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../") + QLatin1String(relative);
}

// In a child: the module loaded registers its resources; the files the engine opens by name are
// there, and the SDK starts on them and the town's region. Exits 0 when all holds.
void StartOnTheBundle()
{
    QLibrary module(BuildPath("qml/Qorvane/libdeclarative_Qorvane.so"));
    if (!module.load()) {
        std::fprintf(stderr, "%s\n", module.errorString().toUtf8().constData());
        std::_Exit(2);
    }
    std::string failure;
    for (const char* file : {"Data/Res/WM_1_0.map", "Data/Res/Countries.proto", "Data/Res/MapScheme.proto",
                             "Data/Res/Renderer/Fonts2.chf", "Data/Res/Renderer/Font-2.sys", "Data/SceneRes/Basic1.style"})
        if (QFile(QStringLiteral(":/__QORVANE_DATA__/") + QLatin1String(file)).size() <= 1)
            failure += std::string(" no ") + file + ";";
    // The engine writes its folders into the data path: a copy of the example's.
    static QTemporaryDir data;
    const std::filesystem::path town = BuildPath("apps/MapDemo/data").toStdString();
    std::error_code ec;
    std::filesystem::copy(town, data.path().toStdString(), std::filesystem::copy_options::recursive, ec);
    if (ec || !QFile::exists(data.filePath(QStringLiteral("Data/Maps/Town.cmap"))))
        failure += " no town region to copy;";
    ::unsetenv("QORVANE_RESOURCES_PATH");
    ::setenv("QORVANE_DATA_PATH", data.path().toUtf8().constData(), 1);
    Qorvane::XqManager::setSdkCreator(&qor::CreateSDKInstance);
    {
        Qorvane::ServicesManagerLocker locker;
    }
    if (!qor::SDKPtr || Qorvane::XqManager::instance()->manager() != qor::SDKPtr)
        failure += " no SDK;";
    std::fprintf(stderr, "%s\n", failure.c_str());
    std::exit(failure.empty() ? 0 : 1);
}

TEST(QorvaneDataDeathTest, TheEngineStartsOnTheEmbeddedBundleAndTheExamplesData)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartOnTheBundle(), ::testing::ExitedWithCode(0), "");
}

} // namespace qorvanedata_test
} // namespace
