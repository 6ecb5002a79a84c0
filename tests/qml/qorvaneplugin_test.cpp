/*
 * Checks the built QML module as a library file and its plug-in class from within the test
 * program. The first tests open the file at ModulePath() and look at its metadata, exported
 * symbols, instance function and embedded resources. The later ones use one static QorvanePlugin
 * from RegisteredPlugin(), so its types are registered once however many tests run. The start of
 * the SDK is checked in a child process, because the services manager exists once per process and
 * another test may already have made it.
 */
#include "support/QmlTestSdk.h"
#include <qorvaneplugin.h>
#include <routeinstruction.h>
#include <result.h>
#include <servicesmanager.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QMetaType>
#include <QPluginLoader>
#include <QPointer>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {
namespace qorvaneplugin_test {

// The module as the build puts it, beside its qmldir.
QString ModulePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../qml/Qorvane/libdeclarative_Qorvane.so");
}

TEST(QorvaneModule, MetadataNamesTheInterfaceTheClassAndTheUri)
{
    QPluginLoader loader(ModulePath());
    // Qt reads this JSON without loading the library, so no type or resource is registered here.
    // An empty object means that the file was missing or is no plug-in.
    const QJsonObject meta = loader.metaData();
    ASSERT_FALSE(meta.isEmpty()) << loader.errorString().toStdString();
    EXPECT_EQ(meta.value("IID").toString().toStdString(), "org.qt-project.Qt.QQmlExtensionInterface");
    EXPECT_EQ(meta.value("className").toString().toStdString(), "QorvanePlugin");
    EXPECT_EQ(meta.value("uri").toArray(), QJsonArray{QStringLiteral("Qorvane")});
}

TEST(QorvaneModule, ExportsOnlyThePluginEntryPoints)
{
    QProcess nm;
    // Needs nm on the PATH. If it cannot start, waitForFinished() returns false and the test stops
    // here.
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), ModulePath()});
    ASSERT_TRUE(nm.waitForFinished(60000));
    ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().toStdString();
    QStringList names;
    // A line holds address, type letter and name, so the last field is the symbol. The output ends
    // in a newline, which makes split() give a last empty piece; that one is skipped.
    for (const QByteArray& line : nm.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            names << QString::fromUtf8(line.split(' ').last());
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("qt_plugin_instance"), QStringLiteral("qt_plugin_query_metadata")}));
}

// One plug-in object while it lives; a new one only after it was deleted.
TEST(QorvaneModule, OnePluginInstanceUntilItIsDeleted)
{
    // QLibrary gives the bare entry point where QPluginLoader would wrap it. Its destructor does
    // not unload the module, so the code of the second object stays mapped after the test.
    QLibrary module(ModulePath());
    using Instance = QObject* (*)();
    const auto instance = reinterpret_cast<Instance>(module.resolve("qt_plugin_instance"));
    ASSERT_TRUE(instance) << module.errorString().toStdString();
    QPointer<QObject> first = instance();
    ASSERT_TRUE(first);
    EXPECT_STREQ(first->metaObject()->className(), "QorvanePlugin");
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_EQ(instance(), first.data());
    delete first.data();
    EXPECT_TRUE(first.isNull());
    // Not compared with the first address, since the allocator may hand out the same memory again.
    QPointer<QObject> second = instance();
    ASSERT_TRUE(second);
    EXPECT_EQ(instance(), second.data());
}

// Loading the module registers its resource file: the qmldir's four lines and the data version.
TEST(QorvaneModule, TheEmbeddedResourcesHoldTheQmldirAndTheDataVersion)
{
    QLibrary module(ModulePath());
    ASSERT_TRUE(module.load()) << module.errorString().toStdString();
    QFile qmldir(QStringLiteral(":/Vorlu/qmldir"));
    ASSERT_TRUE(qmldir.open(QIODevice::ReadOnly));
    const QByteArray text = qmldir.readAll();
    EXPECT_EQ(text, QByteArray("module Qorvane\nplugin declarative_Qorvane\ntypeinfo plugins.qmltypes\n"
                               "classname QorvanePlugin\n"));
    // 15 + 27 + 26 + 24 bytes for the four lines, each with its newline.
    EXPECT_EQ(text.size(), 92);
    QFile version(QStringLiteral(":/__QORVANE_DATA__/version.txt"));
    ASSERT_TRUE(version.open(QIODevice::ReadOnly));
    EXPECT_EQ(version.readAll(), QByteArray("1.0\n"));
    // The build's qmldir beside the module is the same file.
    QFile built(QCoreApplication::applicationDirPath() + QStringLiteral("/../qml/Qorvane/qmldir"));
    ASSERT_TRUE(built.open(QIODevice::ReadOnly));
    EXPECT_EQ(built.readAll(), text);
}

// The plug-in of this process, its types registered once.
QorvanePlugin& RegisteredPlugin()
{
    static QorvanePlugin plugin;
    // The comma expression makes the void call part of a static's initialiser, which the language
    // runs once.
    static const bool registered = (plugin.registerTypes("Qorvane"), true);
    (void)registered;
    return plugin;
}

TEST(QorvanePlugin, RegistersTheValueMetatypesByTheirFullNames)
{
    RegisteredPlugin();
    // The lookup by name comes before qMetaTypeId(), which registers a type itself when nobody
    // has. In the other order the name could be found without the plug-in's help.
    const int result = QMetaType::type("Qorvane::Result");
    ASSERT_NE(result, QMetaType::UnknownType);
    EXPECT_TRUE(QMetaType::typeFlags(result) & QMetaType::IsEnumeration);
    EXPECT_EQ(result, qMetaTypeId<Qorvane::Result>());
    const int version = QMetaType::type("Qorvane::Version");
    ASSERT_NE(version, QMetaType::UnknownType);
    EXPECT_TRUE(QMetaType::typeFlags(version) & QMetaType::MovableType);
    EXPECT_TRUE(QMetaType::typeFlags(version) & QMetaType::NeedsConstruction);
    EXPECT_EQ(version, qMetaTypeId<Qorvane::Version>());
    const int instruction = QMetaType::type("Qorvane::RouteInstruction");
    ASSERT_NE(instruction, QMetaType::UnknownType);
    EXPECT_EQ(instruction, qMetaTypeId<Qorvane::RouteInstruction>());
}

// In a child, before anything made the Qt-side manager: an engine's initialisation alone, with no
// QML run, starts the SDK.
void InitializeAFreshEngine()
{
    QQmlEngine engine;
    RegisteredPlugin().initializeEngine(&engine, "Qorvane");
    // Both must hold: the SDK was created exactly once, and the global pointer is the test's own
    // SDK.
    const bool started = qortest::QmlCreation().calls == 1 && qor::SDKPtr == &qortest::QmlSdk();
    std::_Exit(started ? 0 : 1);
}

TEST(QorvanePluginDeathTest, InitializingAnEngineStartsTheServicesManagerAndTheSdk)
{
    // In this style the child starts the test program afresh and runs only this test. A plain fork
    // would inherit a manager that an earlier test had made.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(InitializeAFreshEngine(), ::testing::ExitedWithCode(0), "");
}

// Every engine that imports the module sees the one services manager, which none of them owns.
TEST(QorvanePlugin, TwoEnginesShareOneServicesManager)
{
    QorvanePlugin& plugin = RegisteredPlugin();
    QObject* seen[2] = {};
    for (QObject*& manager : seen) {
        // Each engine dies at the end of its pass, before the next one is made. If it owned the
        // manager, the second pass and the checks after the loop would meet a deleted object.
        auto engine = std::make_unique<QQmlEngine>();
        plugin.initializeEngine(engine.get(), "Qorvane");
        QQmlComponent component(engine.get());
        component.setData("import QtQml 2.0\nimport Qorvane 2.0\nQtObject { property QtObject m: ServicesManager }\n",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        ASSERT_TRUE(object) << component.errorString().toStdString();
        manager = object->property("m").value<QObject*>();
        ASSERT_TRUE(manager);
        EXPECT_EQ(QQmlEngine::objectOwnership(manager), QQmlEngine::CppOwnership);
    }
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], Qorvane::ServicesManager::instance());
    // Both engines are gone; the manager lives on.
    EXPECT_STREQ(Qorvane::ServicesManager::instance()->metaObject()->className(), "Qorvane::ServicesManager");
}

} // namespace qorvaneplugin_test
} // namespace
