#include "xqmanager.h"

#include "result.h"

#include <API/Error.h>
#include <API/SdkSettings.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QStandardPaths>
#include <QString>

#include <cstdlib>

namespace Qorvane {

namespace {

XqManager::SdkCreator g_sdkCreator = &qor::CreateSDKInstance;

qor::String ApiString(const QString& text)
{
    return qor::String(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
}

// The variable's UTF-8 text up to its first zero byte.
QString EnvText(const char* name)
{
    return QString::fromUtf8(qgetenv(name).constData());
}

} // namespace

void XqManager::setSdkCreator(SdkCreator creator)
{
    g_sdkCreator = creator;
}

namespace {

// Statics the engine makes lazily once it runs (its country data at the first labelled frame, its
// map scheme's) are destroyed at exit before the manager, and the SDK's shutdown writes through
// them. So the SDK goes with the application object, which an application destroys before it
// returns from main; the manager's own end releases it only where no application ever went.
void ReleaseTheSdkWithTheApplication()
{
    ServicesManagerLocker lock;
    if (qor::SDKPtr) {
        qor::SDKPtr->Release();
        qor::SDKPtr = nullptr;
    }
}

} // namespace

std::shared_ptr<XqManager> XqManager::instance()
{
    // Made in the initialiser, so that the static is destroyed before anything the SDK's start
    // made static.
    static const std::shared_ptr<XqManager> s_instance = [] {
        std::shared_ptr<XqManager> made(new XqManager());
        qAddPostRoutine(&ReleaseTheSdkWithTheApplication);
        return made;
    }();
    return s_instance;
}

XqManager::XqManager()
{
    // Set but empty stays empty: only an unset variable means the embedded bundle.
    const QString resources = qEnvironmentVariableIsSet("QORVANE_RESOURCES_PATH")
                                  ? EnvText("QORVANE_RESOURCES_PATH")
                                  : QStringLiteral(":/__QORVANE_DATA__");
    QString data = EnvText("QORVANE_DATA_PATH");
    if (data.isEmpty())
        data = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/Qorvane");

    // The token's API string is made with the paths', before the SDK that would own it exists.
    const QString token = EnvText("QOR_TOKEN");
    const qor::String apiToken = ApiString(token);

    int result = -5;
    if (!qor::SDKPtr) {
        const auto made = g_sdkCreator(qor::String("qorSDK/1.0"), 0xFFFFFFFFu, ApiString(resources), ApiString(data),
                                       qor::Listener<qor::ITimerService>(static_cast<qor::ITimerService*>(this)),
                                       qor::DSP_MemoryCard, qor::String(""), qor::String(""), false,
                                       qor::Listener<qor::IApiCallLogger>(static_cast<qor::IApiCallLogger*>(this)),
                                       qor::Listener<qor::IProgressListener>(), nullptr);
        qor::SDKPtr = made.first;
        result = made.second;
    }
    qor::TypedApiError<int>::setError(result, false);
    if (result != 0) {
        // Nothing of the module works without the engine, and QML has no way to be told.
        const QByteArray text =
            QObject::tr("Can't create services manager\nQorvane maps & navigation can't be used").toUtf8();
        QMessageLogger(nullptr, 0, nullptr, QOR().categoryName()).critical("%s", text.constData());
        std::abort();
    }
    if (!token.isEmpty()) {
        qor::ISdkSettings* settings = qor::SDKPtr->SdkSettings();
        if (settings && apiToken.getConst())
            settings->SetAppAuthorization(*apiToken);
    }
}

XqManager::~XqManager()
{
    if (qor::SDKPtr) {
        qor::SDKPtr->Release();
        qor::SDKPtr = nullptr;
    }
}

qor::ISdk* XqManager::manager() const
{
    return qor::SDKPtr;
}

void XqManager::attachThreadData()
{
    m_lock.lock();
}

void XqManager::detachThreadData()
{
    m_lock.unlock();
}

void XqManager::onLog(int level, char* text, unsigned int length)
{
    const QLoggingCategory& category = QOR();
    const QtMsgType type = level <= 1   ? QtDebugMsg
                           : level == 2 ? QtInfoMsg
                           : level == 3 ? QtWarningMsg
                                        : QtCriticalMsg;
    if (!category.isEnabled(type))
        return;
    // The engine's text need not end in a zero byte: exactly its length is copied.
    const QByteArray line(text, static_cast<int>(length));
    QMessageLogger logger(nullptr, 0, nullptr, category.categoryName());
    switch (type) {
    case QtDebugMsg:
        logger.debug("%s", line.constData());
        break;
    case QtInfoMsg:
        logger.info("%s", line.constData());
        break;
    case QtWarningMsg:
        logger.warning("%s", line.constData());
        break;
    default:
        logger.critical("%s", line.constData());
        break;
    }
}

void XqManager::onRegisterListener(qor::ITimerListener* listener)
{
    std::lock_guard<std::recursive_mutex> locker(m_lock);
    m_pTimerListener = listener;
}

void XqManager::onUnregisterListener()
{
    std::lock_guard<std::recursive_mutex> locker(m_lock);
    m_pTimerListener = nullptr;
}

int XqManager::onStartTimer(int ms)
{
    start(ms);
    return 0;
}

void XqManager::onStopTimer()
{
    stop();
}

void XqManager::timerEvent(QTimerEvent*)
{
    std::lock_guard<std::recursive_mutex> locker(m_lock);
    if (m_pTimerListener)
        m_pTimerListener->onTimer();
}

} // namespace Qorvane
