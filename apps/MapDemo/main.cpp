// The example application: a window showing one full-window map item (main.qml), its camera placed
// from here, since QML cannot place it yet.
//   qorvane-map-demo                    shows western Europe until the window is closed; a drag (mouse
//                                       or finger) pans it, the wheel zooms it
//   qorvane-map-demo --screenshot DIR   writes DIR/world.png, DIR/town.png and DIR/route.png (a car
//                                       route across the town), prints their paths, then simulates
//                                       a drive along the route and prints its first instruction
#include "camerashots.h"
#include "routedrive.h"

#include <mapview.h>
#include <qorvaneplugin.h>

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickView>
#include <QUrl>

#include <cstdio>

namespace {

constexpr int kTimeoutMs = 120000;
constexpr int kDriveTimeoutMs = 60000;
const char kUri[] = "Qorvane";

// An import folder holding a Qorvane module, its qmldir at one of the places QML looks for it.
bool HoldsTheModule(const QString& importPath)
{
    QString folder = importPath;
    if (folder.startsWith(QLatin1String("qrc:")))
        folder = folder.mid(3);
    for (const char* name : {"Qorvane", "Qorvane.2", "Qorvane.2.0"}) {
        if (QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral("/qmldir")))
            return true;
    }
    return false;
}

// The module is linked into this program and registered here. Were "import Qorvane" to find the
// built plug-in (build/qml/Qorvane, through QML2_IMPORT_PATH for instance), QML would load that
// shared library too: a second copy of the engine, with its own SDK, lock and types, replacing
// these registrations. So no import folder that holds the module is searched.
void KeepTheLinkedModule(QQmlEngine& engine)
{
    QStringList kept;
    for (const QString& path : engine.importPathList()) {
        if (HoldsTheModule(path))
            std::fprintf(stderr, "qorvane-map-demo: not importing Qorvane from %s: the module is linked in\n",
                         qPrintable(QDir::toNativeSeparators(path)));
        else
            kept << path;
    }
    engine.setImportPathList(kept);
}

int Failed(const QString& why)
{
    std::fprintf(stderr, "qorvane-map-demo: %s\n", qPrintable(why));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("qorvane-map-demo"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows a Qorvane map of western Europe and a town."));
    parser.addHelpOption();
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Write world.png, town.png and route.png into <dir> once each view is drawn, print their "
                       "paths and the first instruction of a simulated drive along the route, exit."),
        QStringLiteral("dir"));
    parser.addOption(screenshot);
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        return Failed(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));
    const QString folder = parser.value(screenshot);
    if (parser.isSet(screenshot) && folder.isEmpty())
        return Failed(QStringLiteral("--screenshot needs a folder"));
    // Before the engine starts: a folder that cannot be made fails at once, not after the map.
    if (!folder.isEmpty() && !QDir().mkpath(folder))
        return Failed(QStringLiteral("can't make the folder %1").arg(folder));

    // The example's data folder (written beside the program at build time), unless the user chose
    // one; read when the module starts the engine. The resources are the module's own.
    if (qEnvironmentVariableIsEmpty("QORVANE_DATA_PATH"))
        qputenv("QORVANE_DATA_PATH", QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/data")));
    // The module's resource bundle is in the linked library, whose registration nothing else pulls in.
    Q_INIT_RESOURCE(qorvanedata);

    QorvanePlugin plugin;
    plugin.registerTypes(kUri);

    QQuickView view;
    KeepTheLinkedModule(*view.engine());
    plugin.initializeEngine(view.engine(), kUri);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setTitle(QStringLiteral("Qorvane"));
    view.resize(1280, 720);
    view.setSource(QUrl(QStringLiteral("qrc:/mapdemo/main.qml")));
    if (view.status() != QQuickView::Ready) {
        QStringList errors;
        for (const QQmlError& error : view.errors())
            errors << error.toString();
        return Failed(QStringLiteral("main.qml did not load: %1").arg(errors.join(QStringLiteral("; "))));
    }
    auto* map = qobject_cast<Qorvane::MapView*>(view.rootObject());
    if (!map)
        return Failed(QStringLiteral("main.qml holds no map item"));

    mapdemo::RouteDrive drive(*map, kDriveTimeoutMs);
    std::vector<mapdemo::Place> places{mapdemo::WorldPlace()};
    if (!folder.isEmpty()) {
        places.push_back(mapdemo::TownPlace());
        places.push_back(mapdemo::RoutePlace());
        places.back().arrange = [&drive](std::function<void(const QString&)> shown) { drive.Show(std::move(shown)); };
    }
    mapdemo::CameraShots shots(*map, view, places, folder, kTimeoutMs);
    QString instruction, driveFailure;
    QObject::connect(&shots, &mapdemo::CameraShots::finished, &app, [&](int status) {
        if (status != 0 || folder.isEmpty()) {
            QCoreApplication::exit(status);
            return;
        }
        // The pictures are written: the drive along the shown route.
        drive.Drive([&](const QString& heard, const QString& error) {
            instruction = heard;
            driveFailure = error;
            QCoreApplication::exit(error.isEmpty() ? 0 : 1);
        });
    });
    QObject::connect(&view, &QQuickWindow::sceneGraphError, &app,
                     [](QQuickWindow::SceneGraphError, const QString& message) {
                         std::fprintf(stderr, "qorvane-map-demo: the window cannot draw: %s\n", qPrintable(message));
                         QCoreApplication::exit(1);
                     });
    view.show();
    const int status = app.exec();
    if (status != 0) {
        if (!shots.failure().isEmpty())
            Failed(shots.failure());
        if (!driveFailure.isEmpty())
            Failed(driveFailure);
        return status;
    }
    for (const QString& path : shots.written())
        std::printf("%s\n", qPrintable(QDir::toNativeSeparators(path)));
    if (!instruction.isEmpty())
        std::printf("instruction: %s\n", instruction.toUtf8().constData());
    // Out before the process-wide objects go: the engine shuts down among them.
    std::fflush(stdout);
    return 0;
}
