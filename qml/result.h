#pragma once
// The QML side's view of engine results and a few shared conversions: the Result enumeration of
// the Qorvane namespace, the engine-code mapping, URL-to-path conversion, version pairs and the
// plug-in's logging category.
#include <QLoggingCategory>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUrl>

// glibc's <sys/sysmacros.h> may define these as macros, which would eat Version's accessors.
#ifdef major
#undef major
#endif
#ifdef minor
#undef minor
#endif

namespace Qorvane {
Q_NAMESPACE

// Every engine result as QML sees it; values are fixed, QML code compares against them.
enum class Result {
    Ok = 0,
    General = -1000,
    Cancel = -999,
    NotSupported = -998,
    Exist = -997,
    Io = -996,
    AccessDenied = -995,
    NoDiskSpace = -994,
    InUse = -993,
    NotFound = -992,
    OutOfRange = -991,
    Invalidated = -990,
    NoMemory = -989,
    InvalidInput = -988,
    ReducedResult = -987,
    Required = -986,
    NoRoute = -985,
    WaypointAccess = -984,
    RouteTooLong = -983,
    InternalAbort = -982,
    Connection = -981,
    NetworkFailed = -980,
    NoConnection = -979,
    ConnectionRequired = -978,
    SendFailed = -977,
    RecvFailed = -976,
    CouldNotStart = -975,
    NetworkTimeout = -974,
    NetworkCouldntResolveHost = -973,
    NetworkCouldntResolveProxy = -972,
    NetworkCouldntResume = -971,
    NotLoggedIn = -970,
    Suspended = -969,
    UpToDate = -968,
    ResourceMissing = -967,
    OperationTimeout = -966,
    Busy = -965,
    Expired = -964,
    EngineNotInitialized = -963,
};
Q_ENUM_NS(Result)

// The QML value of an engine code: positive codes (counts the engine reports as success) pass
// unchanged, codes below -40 are General.
Result toResult(int code);

// A file path for a URL handed in from QML: the local path of a file URL, ":" + path for a
// resource URL, the decoded path of anything else.
QString toLocalFile(const QUrl& url);

// The logging category "QOR" of the plug-in, made on first use.
QLoggingCategory& QOR();

// A major.minor pair, set only at construction.
class Version {
    Q_GADGET
    Q_PROPERTY(int major READ major CONSTANT)
    Q_PROPERTY(int minor READ minor CONSTANT)
public:
    Version() = default;
    Version(int major, int minor) : m_major(major), m_minor(minor) {}
    int major() const { return m_major; }
    int minor() const { return m_minor; }

private:
    int m_major = 0;
    int m_minor = 0;
};

} // namespace Qorvane

Q_DECLARE_METATYPE(Qorvane::Version)
Q_DECLARE_TYPEINFO(Qorvane::Version, Q_MOVABLE_TYPE);
