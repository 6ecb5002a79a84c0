// The icon items: their start, their setters' signals, when they make a new texture (counted
// through each paint), the pixel size under the window's device pixel ratio, and what they show
// beside the icon's own image and a QML Image of the icon's provider URL.
#include <dynamicicon.h>
#include <dynamiciconview.h>
#include <icon.h>
#include <iconview.h>
#include <qorvaneplugin.h>

#include "support/ImageCompare.h"
#include "support/QmlIconSamples.h"
#include "support/SpinEvents.h"

#include <QGuiApplication>
#include <QMutex>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItemGrabResult>
#include <QQuickView>
#include <QSGSimpleTextureNode>
#include <QSGTexture>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace iconview_test {

using Qorvane::DynamicIcon;
using Qorvane::DynamicIconView;
using Qorvane::Icon;
using Qorvane::IconView;

// An icon item that counts its paints and the textures it makes, and keeps the last texture's pixel
// size. A texture is new when the one seen before is gone (textures are QObjects, so a new one at a
// freed one's address is still told apart) or another is in the node.
template <class Item> class Counting : public Item {
public:
    std::atomic<int> paints{0}, textures{0};
    QSize textureSize() const
    {
        QMutexLocker guard(&m_mutex);
        return m_size;
    }

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, QQuickItem::UpdatePaintNodeData* data) override
    {
        QSGNode* node = Item::updatePaintNode(oldNode, data);
        QSGTexture* texture = static_cast<QSGSimpleTextureNode*>(node)->texture();
        if (m_texture.isNull() || m_texture.data() != texture) {
            m_texture = texture;
            QMutexLocker guard(&m_mutex);
            m_size = texture ? texture->textureSize() : QSize(0, 0);
            ++textures;
        }
        ++paints;
        return node;
    }

private:
    QPointer<QSGTexture> m_texture;
    mutable QMutex m_mutex;
    QSize m_size;
};

// The test program's own QML type: icons from the program's icon database.
class IconSamples : public QObject {
    Q_OBJECT
    Q_PROPERTY(Qorvane::Icon redBall READ redBall CONSTANT)
    Q_PROPERTY(Qorvane::Icon square READ square CONSTANT)
    Q_PROPERTY(Qorvane::DynamicIcon straightTurn READ straightTurn CONSTANT)
public:
    Icon redBall() const { return Icon(qor::Image(int(Icon::GenericId::RedBall))); }
    Icon square() const { return Icon(qor::Image(int(qortest::kSquareIconId))); }
    DynamicIcon straightTurn() const { return DynamicIcon(qortest::StraightTurnImage()); }
};

void RegisterOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QorvanePlugin().registerTypes("Qorvane");
    qmlRegisterSingletonType<IconSamples>("QorvaneIconTest", 1, 0, "IconSamples",
                                          [](QQmlEngine*, QJSEngine*) -> QObject* { return new IconSamples(); });
}

bool NoDisplay() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

// A shown window of the module's types; its root is an Item of w x h.
class IconWindow {
public:
    IconWindow(int w, int h)
    {
        RegisterOnce();
        QorvanePlugin().initializeEngine(m_view.engine(), "Qorvane");
        m_view.setColor(Qt::transparent);
        m_view.resize(w, h);
    }
    // Adds item below the root; shows the window on first use.
    template <class Item> Item* add(std::unique_ptr<Item> item)
    {
        Item* raw = item.release();
        raw->setParentItem(m_view.contentItem());
        raw->setParent(m_view.contentItem());
        show();
        return raw;
    }
    QQuickItem* load(const QByteArray& qml)
    {
        QQmlComponent component(m_view.engine());
        component.setData(qml, QUrl());
        auto* root = qobject_cast<QQuickItem*>(component.create());
        EXPECT_NE(root, nullptr) << component.errorString().toStdString();
        if (!root)
            return nullptr;
        root->setParentItem(m_view.contentItem());
        root->setParent(m_view.contentItem());
        show();
        return root;
    }
    qreal ratio() const { return m_view.effectiveDevicePixelRatio(); }

private:
    void show()
    {
        if (!m_view.isVisible())
            m_view.show();
    }
    QQuickView m_view;
};

template <class Item> bool PaintedSince(const Counting<Item>& item, int paints)
{
    return qortest::SpinUntil([&] { return item.paints > paints; });
}

QImage Grab(QQuickItem* item)
{
    const QSharedPointer<QQuickItemGrabResult> grab = item->grabToImage();
    if (!grab)
        return QImage();
    bool ready = false;
    QObject::connect(grab.data(), &QQuickItemGrabResult::ready, [&ready] { ready = true; });
    qortest::SpinUntil([&ready] { return ready; });
    return grab->image();
}

// Premultiplied, so that edge pixels of little alpha compare by what they add to the picture.
qortest::RgbaImage Premultiplied(const QImage& image)
{
    const QImage p = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    return qortest::ToRgba(p.constBits(), p.width(), p.height(), p.bytesPerLine(), qortest::PixelFormat::RGBA32);
}

// QML reads the generic ids through the Icon type, as it hands them to the services manager.
TEST(IconQml, GenericIdsAndTheValuesProperties)
{
    RegisterOnce();
    QQmlEngine engine;
    QorvanePlugin().initializeEngine(&engine, "Qorvane");
    QQmlComponent component(&engine);
    component.setData("import QtQml 2.15\n"
                      "import Qorvane 2.0\n"
                      "import QorvaneIconTest 1.0\n"
                      "QtObject {\n"
                      "    property var ids: [Icon.BlueBall, Icon.GreenBall, Icon.RedBall, Icon.Search_Results_Pin,\n"
                      "                       Icon.YellowBall, Icon.Menu_MoreDotsCircle, Icon.Waypoint_Finish,\n"
                      "                       Icon.Waypoint_Intermediary, Icon.Waypoint_Start]\n"
                      "    property url ballUrl: IconSamples.redBall.url\n"
                      "    property bool ballValid: IconSamples.redBall.valid\n"
                      "    property bool turnValid: IconSamples.straightTurn.valid\n"
                      "    property var drawn: IconSamples.square.image(Qt.size(5, 3))\n"
                      "}\n",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    const QVariantList ids = object->property("ids").toList();
    ASSERT_EQ(ids.size(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(ids[i].toInt(), 54000 + i) << i;
    EXPECT_EQ(object->property("ballUrl").toUrl(), QUrl("image://xq_icon/54002"));
    EXPECT_TRUE(object->property("ballValid").toBool());
    EXPECT_TRUE(object->property("turnValid").toBool());
    const QImage drawn = object->property("drawn").value<QImage>();
    EXPECT_EQ(drawn.size(), QSize(5, 3)) << "the invokable draws at the size QML asks";
    EXPECT_TRUE(qortest::ColourNear(drawn.pixelColor(2, 1), qortest::SquareColour()));
}

TEST(IconItems, StartAt64With64AndContents)
{
    IconView icon;
    DynamicIconView dynamic;
    for (QQuickItem* item : {static_cast<QQuickItem*>(&icon), static_cast<QQuickItem*>(&dynamic)}) {
        EXPECT_EQ(item->size(), QSizeF(64, 64)) << item->metaObject()->className();
        EXPECT_TRUE(item->flags() & QQuickItem::ItemHasContents) << item->metaObject()->className();
    }
}

TEST(IconView, OnlyAnotherIconIsAChange)
{
    IconView view;
    QSignalSpy changed(&view, &IconView::iconChanged);
    view.setIcon(Icon());
    EXPECT_EQ(changed.count(), 0) << "the empty icon again";
    const Icon square(qor::Image{int(qortest::kSquareIconId)});
    view.setIcon(square);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed.takeFirst().at(0).value<Icon>() == square);
    view.setIcon(Icon(qor::Image(int(qortest::kSquareIconId))));
    EXPECT_EQ(changed.count(), 0) << "another object of the same icon";
    view.setProperty("iconSource", QVariant::fromValue(Icon(qor::Image(int(Icon::GenericId::RedBall)))));
    EXPECT_EQ(changed.count(), 1);
}

// Each colour setter stores, and emits its own signal, only on a change.
TEST(DynamicIconView, EachColourSetterEmitsOnlyOnAChange)
{
    const char* const properties[] = {"arrowInner", "arrowOuter", "slotInner", "slotOuter"};
    DynamicIconView view;
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const char* property : properties) {
        EXPECT_FALSE(view.property(property).value<QColor>().isValid()) << property;
        spies.push_back(std::make_unique<QSignalSpy>(&view, (QByteArray("2") + property + "Changed(QColor)").constData()));
        ASSERT_TRUE(spies.back()->isValid()) << property;
    }
    for (int i = 0; i < 4; ++i) {
        const char* property = properties[i];
        view.setProperty(property, QColor(10, 20, 30));
        view.setProperty(property, QColor(10, 20, 30));
        view.setProperty(property, QColor(10, 20, 31));
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(spies[size_t(j)]->count(), j == i ? 2 : 0) << property << " then " << properties[j];
        const QSignalSpy& own = *spies[size_t(i)];
        EXPECT_EQ(own.at(0).at(0).value<QColor>(), QColor(10, 20, 30)) << property;
        EXPECT_EQ(own.at(1).at(0).value<QColor>(), QColor(10, 20, 31)) << property;
        EXPECT_EQ(view.property(property).value<QColor>(), QColor(10, 20, 31)) << property;
        spies[size_t(i)]->clear();
    }
    QSignalSpy iconChanged(&view, &DynamicIconView::iconChanged);
    view.setIcon(DynamicIcon(qortest::StraightTurnImage()));
    view.setIcon(DynamicIcon(qortest::StraightTurnImage()));
    EXPECT_EQ(iconChanged.count(), 1);
}

// The same size or icon again keeps the texture; a new icon or size makes one; pixels QImage
// cannot allocate give an empty texture.
TEST(IconViewTexture, MadeAgainOnlyForANewSizeOrIcon)
{
    if (NoDisplay())
        GTEST_SKIP() << "no GL without a display";
    IconWindow window(200, 200);
    auto* view = window.add(std::make_unique<Counting<IconView>>());
    view->setIcon(Icon(qor::Image(int(qortest::kSquareIconId))));
    ASSERT_TRUE(qortest::SpinUntil([&] { return view->textures > 0; }));
    const int r = int(window.ratio());
    EXPECT_EQ(view->textureSize(), QSize(64 * r, 64 * r));
    QSignalSpy changed(view, &IconView::iconChanged);

    int paints = view->paints;
    view->setSize(QSizeF(64, 64));
    view->setIcon(Icon(qor::Image(int(qortest::kSquareIconId))));
    view->update();
    ASSERT_TRUE(PaintedSince(*view, paints));
    EXPECT_EQ(view->textures, 1) << "the same size and icon keep the texture";
    EXPECT_EQ(changed.count(), 0);

    paints = view->paints;
    view->setIcon(Icon(qor::Image(int(Icon::GenericId::RedBall))));
    EXPECT_EQ(changed.count(), 1);
    ASSERT_TRUE(PaintedSince(*view, paints));
    EXPECT_EQ(view->textures, 2) << "a new icon";

    paints = view->paints;
    view->setSize(QSizeF(40, 20));
    ASSERT_TRUE(PaintedSince(*view, paints));
    EXPECT_EQ(view->textures, 3) << "a new size";
    EXPECT_EQ(view->textureSize(), QSize(40 * r, 20 * r));

    paints = view->paints;
    view->setSize(QSizeF(100000, 100000));
    ASSERT_TRUE(PaintedSince(*view, paints));
    EXPECT_EQ(view->textures, 4);
    EXPECT_EQ(view->textureSize(), QSize(0, 0)) << "nothing drawn into pixels that do not exist";
}

TEST(DynamicIconViewTexture, ColoursWhenAllFourAreSetAndEmptyWithoutIcon)
{
    if (NoDisplay())
        GTEST_SKIP() << "no GL without a display";
    IconWindow window(200, 200);
    auto* none = window.add(std::make_unique<Counting<DynamicIconView>>());
    auto* turn = window.add(std::make_unique<Counting<DynamicIconView>>());
    turn->setX(100);
    turn->setIcon(DynamicIcon(qortest::StraightTurnImage()));
    const QColor arrowInner(250, 240, 10), arrowOuter(200, 20, 30);
    turn->setArrowInner(arrowInner);
    turn->setArrowOuter(arrowOuter);
    turn->setSlotInner(QColor(90, 90, 90));
    ASSERT_TRUE(qortest::SpinUntil([&] { return none->textures > 0 && turn->textures > 0; }));
    EXPECT_EQ(none->textureSize(), QSize(0, 0)) << "no icon: an empty texture";
    const QImage three = Grab(turn);
    ASSERT_FALSE(three.isNull());
    EXPECT_EQ(qAlpha(three.pixel(three.width() / 2, three.height() / 2)), 0) << "three colours: transparent";

    const int textures = turn->textures;
    turn->setSlotOuter(QColor(30, 30, 30));
    ASSERT_TRUE(qortest::SpinUntil([&] { return turn->textures > textures; }));
    const QImage four = Grab(turn);
    EXPECT_EQ(QColor(four.pixel(four.width() / 2, four.height() / 2)), arrowInner);
    EXPECT_EQ(QColor(four.pixel(2 * four.width() / 64, four.height() / 2)), arrowOuter);
}

// The item's frame, the icon's own image at the item's pixel size and a QML Image of the icon's
// URL at that size are one picture.
TEST(IconViewPixels, FrameEqualsTheIconImageAndTheProviderImage)
{
    if (NoDisplay())
        GTEST_SKIP() << "no GL without a display";
    IconWindow window(200, 100);
    QQuickItem* root = window.load("import QtQuick 2.15\n"
                                   "import Qorvane 2.0\n"
                                   "import QorvaneIconTest 1.0\n"
                                   "Item {\n"
                                   "    width: 200; height: 100\n"
                                   "    IconView { objectName: 'view'; iconSource: IconSamples.redBall }\n"
                                   "    Image {\n"
                                   "        objectName: 'image'; x: 100; width: 64; height: 64\n"
                                   "        source: IconSamples.redBall.url; sourceSize: Qt.size(64, 64)\n"
                                   "    }\n"
                                   "}\n");
    ASSERT_NE(root, nullptr);
    auto* view = root->findChild<QQuickItem*>("view");
    auto* image = root->findChild<QQuickItem*>("image");
    ASSERT_TRUE(view && image);
    ASSERT_TRUE(qortest::SpinUntil([&] { return image->property("status").toInt() == 1; }));
    const QImage frame = Grab(view), fromUrl = Grab(image);
    const qreal r = window.ratio();
    const QImage own = Icon(qor::Image(int(Icon::GenericId::RedBall))).image(Qorvane::iconPixelSize(64, 64, r));
    ASSERT_EQ(frame.size(), own.size());
    EXPECT_TRUE(qortest::ImagesMatch(Premultiplied(frame), Premultiplied(own), 2, "IconViewFrame"));
    EXPECT_TRUE(qortest::ImagesMatch(Premultiplied(fromUrl), Premultiplied(own), 2, "IconViewProviderImage"));
    // Independent of the engine's drawing: the ball's colour in the middle, nothing in the corners.
    const QColor expected = QColor::fromRgb(QRgb(0xFF000000u | qortest::kRedBallColour));
    EXPECT_TRUE(qortest::ColourNear(frame.pixelColor(frame.width() / 2, frame.height() / 2), expected));
    EXPECT_EQ(qAlpha(frame.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(frame.pixel(frame.width() - 1, frame.height() - 1)), 0);
}

// In a child started with QT_SCALE_FACTOR set: an icon item of w x h makes a texture of the
// expected pixel size. Exits 0 when it does.
void TextureUnderTheScaleFactor(qreal w, qreal h, QSize expected)
{
    bool matched = false;
    {
        // Gone before the exit, so that the leak check sees nothing of the window.
        IconWindow window(200, 200);
        auto* view = window.add(std::make_unique<Counting<IconView>>());
        view->setSize(QSizeF(w, h));
        view->setIcon(Icon(qor::Image(int(qortest::kSquareIconId))));
        const bool painted = qortest::SpinUntil([&] { return view->textures > 0; });
        std::fprintf(stderr, "ratio %g, texture %dx%d\n", window.ratio(), view->textureSize().width(),
                     view->textureSize().height());
        matched = painted && view->textureSize() == expected;
    }
    std::exit(matched ? 0 : 1);
}

TEST(IconViewDeathTest, PixelSizeFollowsTheDevicePixelRatio)
{
    if (NoDisplay())
        GTEST_SKIP() << "no GL without a display";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* factor;
        qreal w, h;
        QSize expected;
    };
    const Case cases[] = {
        {"2", 64, 64, QSize(128, 128)},
        // 33.4 rounds to 33, times 1.5 is 49.5, rounded away from zero.
        {"1.5", 33.4, 10, QSize(50, 15)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("QT_SCALE_FACTOR=") + c.factor);
        ::setenv("QT_SCALE_FACTOR", c.factor, 1);
        EXPECT_EXIT(TextureUnderTheScaleFactor(c.w, c.h, c.expected), ::testing::ExitedWithCode(0), "");
    }
    ::unsetenv("QT_SCALE_FACTOR");
}

} // namespace iconview_test
} // namespace

#include "iconview_test.moc"
