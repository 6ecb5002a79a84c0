// The position tracker's model: an empty data list shows the default arrow of the resource
// folder (the data tree's file, as the object's own set-up applies it), the failures that keep the
// model shown so far, and the flag of a list that brings its own texture.
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MapSceneConfigurationImpl.h>
#include <Engine/ApiImpl/MapSceneObjectImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Sphere/CSceneNew.h>
#include <Sphere/MainController.h>
#include <Sphere/MeshObjectFile.h>
#include <Sphere/ObjLoaderFromFileToGPU.h>

#include <Platform/IO/MemStream.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <support/ArrowObj.h>
#include <support/PlatformFixture.h>
#include <support/RecordingSceneObject.h>
#include <support/SceneObjectDataElements.h>
#include <support/SdkDataTree.h>
#include <support/SdkObjectTest.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

namespace {
namespace PositionTrackerModel_test {

using Tracker = qorImpl::CPositionTrackerSceneObject;
using DataList = qorImpl::CListImpl<qor::SceneObjectData, qor::SceneObjectData>;
using RecordingObject = qortest::RecordingSceneObject;

// A minimal mesh of three corners and one face, whose indices count from 1 as in any OBJ file.
// Tests show it first, so that a later failure has a model to keep.
const char kTriangleObj[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

using qortest::scene_data::Bytes;

qor::SceneObjectData Element(int format, const std::string& text)
{
    return qortest::scene_data::Element(format, Bytes(text));
}

class ApiScene : public qorImpl::CScene {
public:
    // The scene only carries the id of one the controller has already made. Release does nothing
    // because the fixture's unique_ptr owns the object.
    explicit ApiScene(unsigned int id) { m_nId = id; }
    void Release() override {}
};

class TrackerModelTest : public qortest::SdkObjectTest {
protected:
    void SetUp() override
    {
        SdkObjectTest::SetUp();
        m_pController = qorImpl::SDK::GetSphereRender(true).first;
        ASSERT_TRUE(m_pController);
        // The factory must know this name before SetUpWith asks for it. Node() casts without a
        // check and relies on RecordingObject being the type made here.
        m_pController->InsertIGraphicObjectElementInObjectFactory(
            const_cast<char16_t*>(u"navarrow"), reinterpret_cast<void*>(&IGraphicObject::createInstance<RecordingObject>));
        const MainController::TSceneRecord made = m_pController->CreateScene(true);
        ASSERT_GT(made.second, 0);
        m_pApiScene.reset(new ApiScene(static_cast<unsigned int>(made.second)));
        m_root = m_scratch / "phone";
        qortest::MakeSdkDataTree(m_root);
        // Each byte of the path becomes one char16_t, which is right only for a path in plain
        // ASCII.
        const std::u16string root(m_root.begin(), m_root.end());
        ASSERT_TRUE(pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(root.c_str(), false, root.c_str(), true));
        m_pTracker = std::make_shared<Tracker>();
    }
    void TearDown() override
    {
        // The order is the reverse of the set-up: the tracker goes while the scene and the
        // controller still exist, and the base fixture is taken down last.
        m_pTracker.reset();
        m_pApiScene.reset();
        m_pController.reset();
        SdkObjectTest::TearDown();
    }
    // The arrow's node made through the object's own set-up, which applies data to it.
    int SetUpWith(const qor::IList<qor::SceneObjectData>& data)
    {
        // Naming the base class in the call runs its set-up directly, even where the tracker has
        // one of its own.
        return m_pTracker->CMapSceneObject::InitInstance(data, *m_pApiScene, u"navarrow");
    }
    RecordingObject& Node() const { return static_cast<RecordingObject&>(*m_pTracker->GetObject()); }
    std::string ArrowPath() const { return m_root + "/Data/Res/Obj/arrow.obj"; }
    pz::shared_ptr<MeshObjectFile> MeshOf(const std::string& text) const
    {
        // The key is computed from the content, so a mesh found for a text was registered under
        // that text's bytes, whatever its file was called.
        return m_pController->FindMeshFile(MainController::KeyOf(Bytes(text)));
    }

    qortest::FileScratch m_scratch;
    std::string m_root;
    pz::shared_ptr<MainController> m_pController;
    std::unique_ptr<ApiScene> m_pApiScene;
    std::shared_ptr<Tracker> m_pTracker;
};

TEST_F(TrackerModelTest, TheDataTreesArrowFileHoldsTheDescribedModel)
{
    std::istringstream lines(qortest::arrow_obj::Text());
    std::string line;
    int v = 0, vt = 0, vn = 0, f = 0, smooth = 0;
    while (std::getline(lines, line)) {
        // A line without a space is kept whole, since find then gives npos. Comparing the whole
        // key keeps "vt" and "vn" lines out of the "v" count.
        const std::string key = line.substr(0, line.find(' '));
        v += key == "v";
        vt += key == "vt";
        vn += key == "vn";
        f += key == "f";
        smooth += line == "s 1";
    }
    EXPECT_EQ(12, v);
    EXPECT_EQ(42, vt);
    EXPECT_EQ(14, vn);
    EXPECT_EQ(20, f);
    EXPECT_EQ(1, smooth);
    EXPECT_TRUE(std::filesystem::exists(ArrowPath()));
}

TEST_F(TrackerModelTest, AnEmptyListShowsTheDefaultArrowThroughTheSetUp)
{
    DataList empty;
    ASSERT_EQ(0, SetUpWith(empty));
    // The set-up applied the arrow and adopted the node.
    EXPECT_EQ(qorImpl::CMapSceneObject::GetSDKObjectFromSphereObject(&Node()),
              static_cast<const qorImpl::CMapSceneObject*>(m_pTracker.get()));
    const pz::shared_ptr<MeshObjectFile> arrow = MeshOf(qortest::arrow_obj::Text());
    ASSERT_TRUE(arrow);
    ASSERT_TRUE(Node().m_loader);
    // This compares pointers: the node's loader must share the very mesh file the controller
    // keeps, not hold an equal copy.
    EXPECT_EQ(Node().m_loader->getMeshObjectFile(), arrow);
    // It parses to the described head: tip along -z, the ridge 0.005 over and under the centre.
    ASSERT_TRUE(arrow->LoadFromFile());
    EXPECT_NEAR(-0.014679, arrow->GetMinVertex().x, 1e-9);
    EXPECT_NEAR(0.014721, arrow->GetMaxVertex().x, 1e-9);
    EXPECT_NEAR(-0.005, arrow->GetMinVertex().y, 1e-9);
    EXPECT_NEAR(0.005, arrow->GetMaxVertex().y, 1e-9);
    // The tip lies further from the origin than the back, 0.023521 against 0.010679, which makes
    // the head 0.0342 long.
    EXPECT_NEAR(-0.023521, arrow->GetMinVertex().z, 1e-9);
    EXPECT_NEAR(0.010679, arrow->GetMaxVertex().z, 1e-9);
    EXPECT_EQ(0u, m_pTracker->GetFlags() & Tracker::kOwnTextureFlag);
}

TEST_F(TrackerModelTest, WithoutTheArrowFileTheSetUpAndSetDataAnswer36AndKeepTheModel)
{
    DataList triangle;
    triangle.AppendItem(Element(0, kTriangleObj));
    ASSERT_EQ(0, SetUpWith(triangle));
    const pz::shared_ptr<ObjLoaderFromFileToGPU> shown = Node().m_loader;
    ASSERT_TRUE(shown);
    // The log length catches a recorded call to the node even if it left the loader unchanged.
    const std::size_t handed = Node().m_log.size();

    std::filesystem::remove(ArrowPath());
    DataList empty;
    EXPECT_EQ(-36, m_pTracker->SetData(empty));
    EXPECT_EQ(shown, Node().m_loader);
    EXPECT_EQ(handed, Node().m_log.size()) << "nothing handed to the node";

    // A fresh tracker's set-up fails with it and adopts nothing.
    m_pTracker = std::make_shared<Tracker>();
    EXPECT_EQ(-36, SetUpWith(empty));
    // Node() would dereference the object, which may be null after a failed set-up, so the raw
    // pointer is passed instead.
    EXPECT_FALSE(qorImpl::CMapSceneObject::GetSDKObjectFromSphereObject(m_pTracker->GetObject().get()));
}

TEST_F(TrackerModelTest, ABufferThatCannotBeSizedAnswers14AndKeepsTheModel)
{
    DataList triangle;
    triangle.AppendItem(Element(0, kTriangleObj));
    ASSERT_EQ(0, SetUpWith(triangle));
    const pz::shared_ptr<ObjLoaderFromFileToGPU> shown = Node().m_loader;
    // Allocations of at least the arrow text's size are made to fail, so the buffer for the file
    // is refused while smaller requests still work.
    const std::size_t size = qortest::arrow_obj::Text().size();
    DataList empty;
    // Declared outside the block so that the heap faults have ended before the checks run.
    int result = 0;
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(static_cast<unsigned long>(size)));
        result = m_pTracker->SetData(empty);
    }
    EXPECT_EQ(-14, result);
    EXPECT_EQ(shown, Node().m_loader);
}

TEST_F(TrackerModelTest, AShortReadAnswers6AndKeepsTheModel)
{
    // A kernel attribute file: its size says a page, a read gives a few bytes.
    const char kAttribute[] = "/sys/devices/system/cpu/online";
    std::error_code ec;
    // On an error file_size returns the largest value of its type, so the test is skipped then
    // too.
    if (std::filesystem::file_size(kAttribute, ec) != 4096 || ec)
        GTEST_SKIP() << kAttribute << " is not a page-sized attribute here";
    DataList triangle;
    triangle.AppendItem(Element(0, kTriangleObj));
    ASSERT_EQ(0, SetUpWith(triangle));
    const pz::shared_ptr<ObjLoaderFromFileToGPU> shown = Node().m_loader;
    std::filesystem::remove(ArrowPath());
    // The arrow file has to be gone first: create_symlink throws when the path is already taken.
    std::filesystem::create_symlink(kAttribute, ArrowPath());
    DataList empty;
    EXPECT_EQ(-6, m_pTracker->SetData(empty));
    EXPECT_EQ(shown, Node().m_loader);
}

TEST_F(TrackerModelTest, ATextureInTheListSetsTheOwnTextureFlagUntilTheNextList)
{
    DataList empty;
    ASSERT_EQ(0, SetUpWith(empty));
    struct Case {
        std::vector<int> formats;
        bool ownTexture;
    };
    // The order matters: lists with format 2 alternate with lists without it, so a flag that was
    // set once and never cleared would fail at the second case.
    const Case cases[] = {{{3, 2}, true}, {{3}, false}, {{2}, true}, {{}, false}, {{0, 1, 2}, true}};
    for (const Case& c : cases) {
        DataList data;
        for (int f : c.formats)
            data.AppendItem(Element(f, f == 0 ? std::string(kTriangleObj) : std::string("model or picture bytes")));
        EXPECT_EQ(0, m_pTracker->SetData(data)) << c.formats.size();
        EXPECT_EQ(c.ownTexture, (m_pTracker->GetFlags() & Tracker::kOwnTextureFlag) != 0) << c.formats.size();
    }
}

} // namespace PositionTrackerModel_test
} // namespace
