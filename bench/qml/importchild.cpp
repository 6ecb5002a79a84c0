// The child of the import benchmark: one fresh process that loads one QML text and exits.
//   ours: imports the module "Qorvane" 2.0 (the built plug-in, found through QML2_IMPORT_PATH) and
//         reads the singleton ServicesManager, which starts the engine;
//   peer: imports QtQuick.Controls 2 and makes a Button.
// Prints "ready-ns <n>", the time from the application's creation to the object read, and exits 0
// when the object is what the text names.
#include <QByteArray>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const char* const kOurs = R"(
import QtQml 2.15
import Qorvane 2.0
QtObject { property QtObject manager: ServicesManager }
)";

const char* const kPeer = R"(
import QtQuick 2.15
import QtQuick.Controls 2.15
Button { text: "OK" }
)";

} // namespace

int main(int argc, char** argv)
{
    const bool ours = argc > 1 && std::strcmp(argv[1], "ours") == 0;
    if (argc < 2 || (!ours && std::strcmp(argv[1], "peer") != 0)) {
        std::fprintf(stderr, "usage: %s ours|peer\n", argv[0]);
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const auto start = std::chrono::steady_clock::now();
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(ours ? kOurs : kPeer, QUrl());
    const std::unique_ptr<QObject> root(component.create());
    if (!root) {
        std::fprintf(stderr, "%s\n", component.errorString().toLocal8Bit().constData());
        return 2;
    }
    const QObject* ready = ours ? root->property("manager").value<QObject*>() : root.get();
    const char* expected = ours ? "Qorvane::ServicesManager" : "QQuickButton";
    if (!ready || !ready->inherits(expected)) {
        std::fprintf(stderr, "no %s\n", expected);
        return 3;
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    std::printf("ready-ns %.0f\n", ns);
    return 0;
}
