#pragma once
// The environment of a QML benchmark that draws nothing, set before its application is made: no
// session bus, the offscreen platform when there is no display, the engine's informational lines
// off (they would bury the table), and the engine's writable folder in data unless one is given.
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstdlib>

namespace qorbench {

// What every QML benchmark sets: no session bus (nothing uses one) and no informational engine
// lines unless the caller sets its own rules.
inline void UseQuietQmlEnvironment()
{
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        ::setenv("QT_LOGGING_RULES", "QOR.debug=false;QOR.info=false", 1);
}

inline void UseQmlBenchEnvironment(const QTemporaryDir& data)
{
    UseQuietQmlEnvironment();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!qEnvironmentVariableIsSet("QORVANE_DATA_PATH"))
        ::setenv("QORVANE_DATA_PATH", QFile::encodeName(data.path()).constData(), 1);
}

} // namespace qorbench
