// The "XQ_ICON" image provider: the size it draws and reports for each request, the id it asks the
// icon database for, the global lock around the draw, one provider per QML engine, and the
// Qt-side manager kept alive by it.
#include <iconimageprovider.h>
#include <qorvaneplugin.h>
#include <xqmanager.h>

#include "support/QmlIconSamples.h"

#include <QImage>
#include <QQmlEngine>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {
namespace iconimageprovider_test {

using Qorvane::IconProvider;

// What size reads when the provider leaves it untouched.
const QSize kUntouched(-7, -7);

TEST(IconProvider, SizeDrawnAndReportedPerRequest)
{
    struct Case {
        const char* name;
        QString id;
        QSize requested;
        unsigned asked;
        QSize drawn; // null image when empty
    };
    const QString square = QString::number(qortest::kSquareIconId);
    // An invalid or partly negative request falls back to the icon's full size: QSize(-1, 32) is
    // drawn at 64 x 64, not scaled to 32. A zero height or an oversized request gives no image at
    // all.
    const Case cases[] = {
        {"no source size", square, QSize(), qortest::kSquareIconId, QSize(64, 64)},
        {"both given", square, QSize(20, 10), qortest::kSquareIconId, QSize(20, 10)},
        {"width only", square, QSize(-1, 32), qortest::kSquareIconId, QSize(64, 64)},
        {"height 0: the engine refuses", square, QSize(32, 0), qortest::kSquareIconId, QSize()},
        {"pixels that cannot be allocated", square, QSize(100000, 100000), qortest::kSquareIconId, QSize()},
        {"unknown id", QString::number(qortest::kUnknownIconId), QSize(), qortest::kUnknownIconId, QSize()},
        {"no number", QStringLiteral("abc"), QSize(16, 16), 0, QSize()},
        {"the red ball", QStringLiteral("54002"), QSize(), 54002, QSize(64, 64)},
    };
    for (const Case& c : cases) {
        IconProvider provider;
        // Cleared for each case, so that the list compared below holds this request's ids alone.
        qortest::Icons().database.ClearAsked();
        QSize size = kUntouched;
        const QImage image = provider.requestImage(c.id, &size, c.requested);
        // One question per request, also when nothing can be drawn: "abc" is still asked for, as
        // id 0.
        EXPECT_EQ(qortest::Icons().database.Asked(), std::vector<unsigned>{c.asked}) << c.name;
        // A default QSize is -1 x -1 and so counts as empty. For these cases the reported size
        // must keep its -7 x -7, which no drawing could produce.
        if (c.drawn.isEmpty()) {
            EXPECT_TRUE(image.isNull()) << c.name;
            EXPECT_EQ(size, kUntouched) << c.name;
            continue;
        }
        EXPECT_EQ(image.size(), c.drawn) << c.name;
        EXPECT_EQ(size, c.drawn) << c.name;
        EXPECT_EQ(image.format(), QImage::Format_RGBA8888) << c.name;
        // Drawn by the engine, not left transparent.
        EXPECT_EQ(qAlpha(image.pixel(c.drawn.width() / 2, c.drawn.height() / 2)), 255) << c.name;
    }
}

TEST(IconProvider, IsAnImageProviderWithoutFlags)
{
    IconProvider provider;
    // With this type the QML engine calls requestImage, not the pixmap or texture variants.
    EXPECT_EQ(provider.imageType(), QQmlImageProviderBase::Image);
    EXPECT_EQ(provider.flags(), QQmlImageProviderBase::Flags());
}

// The lock is taken before the database is asked and held through the draw.
TEST(IconProvider, TheDrawHoldsTheGlobalLock)
{
    qortest::LockProbe probe;
    std::atomic<bool> otherHolds{false}, askedWhileHeld{false};
    qortest::Icons().database.m_StandIn = [&](qor::IIcon*& out, unsigned id) {
        if (id != 900)
            return false;
        // Records whether the other thread still had the lock at the moment of the question.
        askedWhileHeld = otherHolds.load();
        out = new qortest::LockProbeIcon(probe);
        return true;
    };
    std::thread holder([&] {
        Qorvane::ServicesManagerLocker locker;
        otherHolds = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Reset before the locker's destructor releases the lock, so a provider that waits its
        // turn can only read false.
        otherHolds = false;
    });
    // Without this wait the provider could take the lock first, and the test would pass with no
    // contention.
    while (!otherHolds)
        std::this_thread::yield();
    IconProvider provider;
    QSize size;
    const QImage image = provider.requestImage(QStringLiteral("900"), &size, QSize(4, 4));
    holder.join();
    // The function captures locals of this test by reference, so it goes before the first ASSERT
    // that could return early.
    qortest::Icons().database.m_StandIn = nullptr;
    // Joining a thread that was never started would throw, so a draw that did not start one ends
    // the test here.
    ASSERT_TRUE(probe.other.joinable());
    probe.other.join();
    EXPECT_TRUE(probe.otherEntered);
    EXPECT_FALSE(askedWhileHeld) << "the database was asked while another thread held the lock";
    EXPECT_EQ(probe.freeDuringDraw, 0) << "another thread took the lock during the draw";
    EXPECT_FALSE(image.isNull());
}

TEST(IconProvider, KeepsTheQtSideManagerAlive)
{
    // This reference is already counted in the number read next, so the provider alone accounts
    // for the difference.
    const std::shared_ptr<Qorvane::XqManager> manager = Qorvane::XqManager::instance();
    const long before = manager.use_count();
    auto provider = std::make_unique<IconProvider>();
    EXPECT_EQ(manager.use_count(), before + 1);
    provider.reset();
    EXPECT_EQ(manager.use_count(), before);
}

TEST(IconProvider, EachQmlEngineGetsItsOwn)
{
    QorvanePlugin plugin;
    QQmlEngine first, second;
    // A QML engine owns and deletes the providers added to it, so two engines cannot share one.
    plugin.initializeEngine(&first, "Qorvane");
    plugin.initializeEngine(&second, "Qorvane");
    // The cast gives null both for a missing provider and for one of another type.
    auto* a = dynamic_cast<IconProvider*>(first.imageProvider(QStringLiteral("XQ_ICON")));
    auto* b = dynamic_cast<IconProvider*>(second.imageProvider(QStringLiteral("XQ_ICON")));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
}

} // namespace iconimageprovider_test
} // namespace
