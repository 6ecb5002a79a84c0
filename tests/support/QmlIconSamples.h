#pragma once
// Icons for the QML layer's icon tests, over the test SDK: one platform for the whole program, an
// icon database written for it (the generic icons 54000-54008 of the bundle's icon database, the
// turn image's pieces and a square of one colour) behind a database that records the ids asked, and
// turn images of a straight arrow drawn from those pieces.
#include "support/IconDbSamples.h"
#include "support/QmlTestSdk.h"
#include "support/FakeSdkServices.h"

#include <API/AbstractGeometryImage.h>
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Engine/ApiImpl/TurnAGIcon.h>
#include <Engine/SDK/SDKObject.h>
#include <Icon/IconService.h>
#include <IconDbWriter/IconDbWriter.h>
#include <Platform/Utils/Platform.h>
#include <xqmanager.h>

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qortest {

// A CVG square of one colour, fully opaque, stored under this id; its design value holds red in
// the low byte.
constexpr unsigned kSquareIconId = 7;
constexpr uint32_t kSquareDesign = 0x3080C0;
inline QColor SquareColour() { return QColor(0xC0, 0x80, 0x30); }
// The red ball's (54002) fill, 0xRRGGBB, as the build draws it; its rim is darker.
constexpr uint32_t kRedBallColour = 0xE02020;
// Each component of actual within 2 of expected: the engine's colour conversions round.
inline ::testing::AssertionResult ColourNear(const QColor& actual, const QColor& expected)
{
    const int d = std::max({std::abs(actual.red() - expected.red()), std::abs(actual.green() - expected.green()),
                            std::abs(actual.blue() - expected.blue()), std::abs(actual.alpha() - expected.alpha())});
    if (d <= 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.name(QColor::HexArgb).toStdString() << " is not "
                                         << expected.name(QColor::HexArgb).toStdString();
}

// An id the database does not hold.
constexpr unsigned kUnknownIconId = 9999;

// Delegates to the icon database and records every id asked; an id with a stand-in answers it.
class RecordingIconDatabase : public qor::IIconDatabase {
public:
    int GetIconById(qor::IIcon*& out, unsigned id) const override
    {
        {
            std::lock_guard<std::mutex> guard(m_Mutex);
            m_Asked.push_back(id);
        }
        if (m_StandIn && m_StandIn(out, id))
            return 0;
        return m_pInner ? m_pInner->GetIconById(out, id) : (out = nullptr, -11);
    }
    int GetIconByIndex(qor::IIcon*& out, int index) const override { return m_pInner->GetIconByIndex(out, index); }
    int GetIconCount() const override { return m_pInner->GetIconCount(); }
    int Import(qor::IIcon*& out, const qor::IDataBuffer& data, int format) override
    {
        return m_pInner->Import(out, data, format);
    }
    int Import(const qor::IString& path) override { return m_pInner->Import(path); }
    int Remove(unsigned int uid) override { return m_pInner->Remove(uid); }

    std::vector<unsigned> Asked() const
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Asked;
    }
    void ClearAsked()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Asked.clear();
    }

    qor::IIconDatabase* m_pInner = nullptr;
    // Answers an id with an icon of the test's own (true), or leaves it to the database.
    std::function<bool(qor::IIcon*&, unsigned)> m_StandIn;

private:
    mutable std::mutex m_Mutex;
    mutable std::vector<unsigned> m_Asked;
};

// The program's icons; made by QmlIconEnvironment, reached by the tests through Icons().
struct QmlIcons {
    QTemporaryDir folder;
    std::unique_ptr<ScopedRegistry> registry;
    std::unique_ptr<icon::Service> service;
    RecordingIconDatabase database;
    // The engine's own SDK object, whose factories make the junction models' records (the test SDK
    // makes none).
    std::unique_ptr<qorImpl::CSdk> modelSdk;
};

inline QmlIcons*& IconsHeld()
{
    static QmlIcons* icons = nullptr;
    return icons;
}
inline QmlIcons& Icons() { return *IconsHeld(); }

// The bundle's icon database as the build wrote it (qml/data below the build folder).
inline QString BundledIconDbPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../qml/data/Data/Res/Icon.db");
}

// The generic icons' records (54000-54008) of the bundle's icon database.
inline std::vector<icondbwriter::IconRecord> GenericIconRecords(std::string& error)
{
    std::vector<icondbwriter::IconRecord> all, generic;
    if (!icondbwriter::ReadIconDb(BundledIconDbPath().toStdString(), all, error))
        return generic;
    for (const icondbwriter::IconRecord& record : all)
        if (record.key >= 54000 && record.key <= 54008)
            generic.push_back(record);
    return generic;
}

class QmlIconEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(pz::Platform::Initialize(false));
        // The test SDK: handles and models make their objects through it.
        Qorvane::XqManager::instance();
        ASSERT_NE(qor::SDKPtr, nullptr);
        IconsHeld() = new QmlIcons();
        QmlIcons& icons = Icons();
        ASSERT_TRUE(icons.folder.isValid());
        std::string error;
        std::vector<icondbwriter::IconRecord> records = GenericIconRecords(error);
        ASSERT_EQ(records.size(), 9u) << error;
        for (const icondbwriter::IconRecord& piece : TurnStandInIcons())
            records.push_back(piece);
        icondbwriter::IconRecord square;
        square.key = int32_t(kSquareIconId);
        square.kind = 0x15;
        square.bytes = FramedCvg(24, 24, kSquareDesign);
        records.push_back(square);
        const std::string path = icons.folder.filePath("icons.db").toStdString();
        ASSERT_TRUE(icondbwriter::WriteIconDb(path, records, error)) << error;
        icons.registry = std::make_unique<ScopedRegistry>();
        icons.modelSdk = std::make_unique<qorImpl::CSdk>();
        icons.service = std::make_unique<icon::Service>();
        ASSERT_EQ(icons.service->Open(QString::fromStdString(path).toStdU16String().c_str(), false, true), 0);
        icons.registry->Lend(icons.registry->m_pIconService, icons.service.get());
        icons.database.m_pInner = icons.service.get();
        QmlSdk().m_pIconDatabase = &icons.database;
    }
    void TearDown() override
    {
        QmlSdk().m_pIconDatabase = nullptr;
        // The default icon was made under this platform; it goes before the platform does.
        qor::ApiObject<qor::IIcon, true>::reset_default();
        QmlIcons* icons = IconsHeld();
        IconsHeld() = nullptr;
        icons->modelSdk.reset();
        icons->registry.reset();
        icons->service.reset();
        delete icons;
        pz::Platform::Uninitialize(false);
    }
};

// What a stand-in icon found while the engine would draw: whether another thread could take the
// global lock; that thread ends once the lock is free.
struct LockProbe {
    std::thread other;
    std::atomic<bool> otherEntered{false};
    std::atomic<int> freeDuringDraw{-1};
};

class LockProbeIcon : public qor::IIcon {
public:
    explicit LockProbeIcon(LockProbe& probe) : m_probe(probe) {}
    int getPointerManagement() const override { return 1; }
    int GetType() const override { return 0; }
    int GetUid() const override { return 900; }
    int Assign(const qor::IIcon&) override { return 0; }
    int Render(qor::IBitmap&) const override { return Probe(); }
    int Render(qor::IBitmap&, const void*) const override { return Probe(); }
    qor::SizeType<int> GetSize() const override { return {1, 1}; }
    std::pair<float, float> GetAspectRatio() const override { return {1, 1}; }
    qor::IIcon* Clone() const override { return nullptr; }

private:
    int Probe() const
    {
        LockProbe& probe = m_probe;
        probe.other = std::thread([&probe] {
            Qorvane::ServicesManagerLocker locker;
            probe.otherEntered = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        probe.freeDuringDraw = probe.otherEntered ? 1 : 0;
        return 0;
    }
    LockProbe& m_probe;
};

// One environment for the program, whichever of its files include this.
inline ::testing::Environment* const kQmlIconEnvironment = ::testing::AddGlobalTestEnvironment(new QmlIconEnvironment());

// A junction model of one arm: the route entering at slot 6 and leaving straight on at slot 12.
class StraightJunction : public qor::IAbstractGeometry {
    struct Arm : qor::IAbstractGeometryItem {
        int Assign(const qor::IAbstractGeometryItem&) override { return 0; }
        qor::EShapeForm GetShapeForm() const override { return qor::SF_Straight; }
        int32_t GetShapeType() const override { return 0; }
        int32_t GetArrowType() const override { return 2; }
        int32_t GetRestrictionType() const override { return 0; }
        int8_t GetBeginSlot(bool) const override { return 6; }
        int32_t GetBeginArrowDirection() const override { return 0; }
        int8_t GetEndSlot(bool) const override { return 12; }
        int32_t GetEndArrowDirection() const override { return 0; }
        uint8_t GetSlotAllocation() const override { return 0; }
    };

public:
    StraightJunction() { m_items.AppendItem(Arm()); }
    int Assign(const qor::IAbstractGeometry&) override { return 0; }
    int32_t GetAnchorType() const override { return 0; }
    int32_t GetDriveSide() const override { return 0; }
    const qor::IList<qor::IAbstractGeometryItem>& GetItems() const override { return m_items; }
    int32_t GetLeftIntermediateTurns() const override { return 0; }
    int32_t GetRightIntermediateTurns() const override { return 0; }

private:
    qorImpl::TAbstractGeometryItems m_items;
};

// The turn image of a straight arrow, owning its copy of the model. The model's records are made
// through the engine's SDK object, under the global lock so that no draw sees it swapped in.
inline qor::AbstractGeometryImage StraightTurnImage()
{
    Qorvane::ServicesManagerLocker locker;
    qor::ISdk* const testSdk = qor::SDKPtr;
    qor::SDKPtr = Icons().modelSdk.get();
    qor::IIcon* clone = nullptr;
    {
        StraightJunction model;
        qorImpl::CTurnAGIcon image;
        image.SetAbstractGeometry(&model);
        clone = image.Clone();
    }
    qor::SDKPtr = testSdk;
    return qor::AbstractGeometryImage(clone, qor::AdoptTag());
}

} // namespace qortest
