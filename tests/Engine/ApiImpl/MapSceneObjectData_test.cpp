// A plain scene object's data list (OBJ models, textures on the built-in quad, glTF models shared
// by content, the refused formats), its scale factor, placement and visibility.
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MapSceneConfigurationImpl.h>
#include <Engine/ApiImpl/MapSceneObjectImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Sphere/CSceneNew.h>
#include <Sphere/GLTFMeshFile.h>
#include <Sphere/IGraphicObject.h>
#include <Sphere/MainController.h>
#include <Sphere/ObjMeshFile.h>

#include <Platform/IO/MemStream.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/PlatformThreadData.h>

#include <support/CaptureLog.h>
#include <support/RecordingSceneObject.h>
#include <support/SceneObjectDataElements.h>
#include <support/SdkObjectTest.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapSceneObjectData_test {

using RecordingObject = qortest::RecordingSceneObject;
using DataList = qorImpl::CListImpl<qor::SceneObjectData, qor::SceneObjectData>;

// The quad a lone texture is shown on, written independently of the engine's copy: 355 bytes.
const char kQuadObj[] = "# Qorvane model export: a 2 by 2 square in the y = 0 plane, facing +y, covered by its texture.\r\n"
                        "# Four vertices, four texture coordinates, one normal and two faces; its quad.mtl is not read.\r\n"
                        "mtllib quad.mtl\r\n"
                        "v -1 0 1\r\n"
                        "v 1 0 1\r\n"
                        "v 1 0 -1\r\n"
                        "v -1 0 -1\r\n"
                        "vt 1 0\r\n"
                        "vt 0 0\r\n"
                        "vt 0 1\r\n"
                        "vt 1 1\r\n"
                        "vn 0 1 0\r\n"
                        "usemtl (null)\r\n"
                        "s off\r\n"
                        "f 1/1/1 2/2/1 3/3/1\r\n"
                        "f 4/4/1 1/1/1 3/3/1\r\n";
// The minus one drops the terminating NUL. The tests find the quad in the controller's tables by a
// key made from these bytes, so one changed character, even a CR, would make the look-up miss.
static_assert(sizeof kQuadObj - 1 == 355, "the quad is 355 bytes");

const char kTriangleObj[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
// Not parsed when handed over: only their content keys the cache.
const char kPng[] = "\x89PNG\r\n\x1a\n texture bytes";
// Holds zero bytes in the middle, so its length has to come from the array size: strlen would stop
// after the fifth byte.
const char kGlb[] = "glTF\x02\x00\x00\x00 model bytes";

using qortest::scene_data::Bytes;
using qortest::scene_data::Element;
// N is deduced from the literal, so embedded zeros stay in and just the terminator is dropped.
template <std::size_t N> pz::BinMem Bytes(const char (&text)[N]) { return Bytes(text, N - 1); }
// The same length rule for a std::string, which lets Case::meshOf carry the glTF bytes with their
// zeros.
template <std::size_t N> std::string Text(const char (&text)[N]) { return std::string(text, N - 1); }

// Carries the id of an engine scene to Produce. The tracker overrides answer nothing useful, as no
// test here asks this scene for a tracker.
class ApiScene : public qorImpl::CScene {
public:
    explicit ApiScene(unsigned int id) { m_nId = id; }
    std::pair<qor::IMapSceneObject*, int> CreatePositionTracker(const qor::IList<qor::SceneObjectData>*,
                                                                std::shared_ptr<qor::sense::IDataSource>) override
    {
        return {nullptr, -1};
    }
    qor::IMapSceneObject* GetDefaultPositionTracker() override { return nullptr; }
    // Does nothing because the fixture's unique_ptr owns the scene and deletes it in TearDown.
    void Release() override {}
};

// A node that keeps where it was placed and whether it is hidden, and answers m_accept.
class PlacedNode : public RecordingObject {
public:
    explicit PlacedNode(long id) : RecordingObject(id) {}
    // Stores the arguments before answering, so a test can check what was handed over even when
    // the node refuses the place.
    bool SetPositionAsLongLat(const pz::Vec2<double>& lonLat, float altitude, int reference) override
    {
        m_lonLat = lonLat;
        m_altitude = altitude;
        m_reference = reference;
        return m_accept;
    }
    void Hide(bool hide) override
    {
        // The base class gets the call too, so its log still shows it; m_hidden is what IsHidden
        // answers from.
        RecordingObject::Hide(hide);
        m_hidden = hide;
    }
    bool IsHidden() const override { return m_hidden; }

    bool m_accept = true;
    // Longitude in x and latitude in y, the reverse of the order in which the CCoordinates
    // constructor takes them.
    pz::Vec2<double> m_lonLat;
    float m_altitude = 0.0f;
    // Starts at 0, so the -1 that the coordinates test expects can come from nothing but a call.
    int m_reference = 0;
    bool m_hidden = false;
};

using PlainObject = qorImpl::CMapSceneObject;

// Sets up a controller with one engine scene whose plain objects are backed by PlacedNode, and
// looks into the controller's tables by content key. Objects from Make belong to the fixture; a
// test that calls Produce itself has to end the object itself.
class SceneObjectDataTest : public qortest::SdkObjectTest {
protected:
    void SetUp() override
    {
        SdkObjectTest::SetUp();
        m_pController = qorImpl::SDK::GetSphereRender(true).first;
        ASSERT_TRUE(m_pController);
        // Has to precede the first Produce: Node() casts without a check and relies on the factory
        // making PlacedNode for this name.
        m_pController->InsertIGraphicObjectElementInObjectFactory(
            const_cast<char16_t*>(u"groundObject"),
            reinterpret_cast<void*>(&IGraphicObject::createInstance<PlacedNode>));
        const MainController::TSceneRecord made = m_pController->CreateScene(true);
        // The second member is the scene's id when positive. ApiScene is built from it, so a
        // failed creation ends the set-up here.
        ASSERT_GT(made.second, 0);
        // A borrowed pointer: the record it comes from is local, so the scene lives on through the
        // controller and the pointer is cleared before the controller is let go.
        m_pScene = static_cast<CSceneNew*>(made.first.get());
        m_pApiScene.reset(new ApiScene(static_cast<unsigned int>(made.second)));
    }
    void TearDown() override
    {
        // The objects go first, while the scene that holds their nodes and the controller still
        // exist.
        for (PlainObject* o : m_objects)
            o->Release();
        m_objects.clear();
        // Freed on the platform heap: after the platform's end it would only be orphaned.
        m_pApiScene.reset();
        m_pScene = nullptr;
        m_pController.reset();
        SdkObjectTest::TearDown();
    }
    // Produces an object from an empty list, which succeeds and hands the node no mesh or texture.
    // The reference stays good until TearDown, since the vector holds pointers and its growth does
    // not move the objects.
    PlainObject& Make()
    {
        DataList empty;
        const PlainObject::TProducedObject made = PlainObject::Produce(empty, *m_pApiScene);
        EXPECT_EQ(0, made.second);
        m_objects.push_back(made.first);
        return *made.first;
    }
    static PlacedNode& Node(const PlainObject& o) { return static_cast<PlacedNode&>(*o.GetObject()); }
    // The node's mesh and texture hand-overs, in order.
    static std::vector<std::string> Handed(const PlainObject& o)
    {
        std::vector<std::string> out;
        for (const std::string& line : Node(o).m_log)
            if (line == "SetMeshSource" || line.compare(0, 10, "AddTexture") == 0)
                out.push_back(line);
        return out;
    }
    // Answers the loader cached for exactly these bytes, or null. The look-up uses find, so asking
    // does not add an entry that would upset the tests' counts.
    pz::shared_ptr<ObjLoaderFromFileToGPU> LoaderOf(const pz::BinMem& bytes) const
    {
        const auto& loaders = m_pController->GetMeshLoaders();
        const auto it = loaders.find(MainController::KeyOf(bytes));
        return it == loaders.end() ? pz::shared_ptr<ObjLoaderFromFileToGPU>() : it->second;
    }
    // Uses the same key as LoaderOf, but in the table of mesh files.
    pz::shared_ptr<MeshObjectFile> MeshOf(const pz::BinMem& bytes) const
    {
        const auto& meshes = m_pController->GetMeshFiles();
        const auto it = meshes.find(MainController::KeyOf(bytes));
        return it == meshes.end() ? pz::shared_ptr<MeshObjectFile>() : it->second;
    }

    pz::shared_ptr<MainController> m_pController;
    CSceneNew* m_pScene = nullptr;
    std::unique_ptr<ApiScene> m_pApiScene;
    std::vector<PlainObject*> m_objects;
};

TEST_F(SceneObjectDataTest, ElementsAreHandedOverInOrderAndAnUnsupportedFormatStopsTheList)
{
    struct Case {
        const char* name;
        std::vector<int> formats;
        int result;
        std::vector<std::string> handed;
        std::string meshOf; // the bytes whose loader the node ends with (empty for none)
    };
    // In {2, 1, 2} the ignored element takes no texture number, so the textures are 0 and 1, and
    // with more than one element no quad is added. In {-1, 0} the list stops at its first element,
    // so the triangle behind it is not handed over.
    const Case cases[] = {
        {"a lone texture gets the quad", {2}, 0, {"SetMeshSource", "AddTexture 0 0"}, Text(kQuadObj)},
        {"a model and a texture get no quad", {0, 2}, 0, {"SetMeshSource", "AddTexture 0 0"}, Text(kTriangleObj)},
        {"textures count up", {2, 1, 2}, 0, {"AddTexture 0 0", "AddTexture 1 0"}, {}},
        {"an ignored element", {1}, 0, {}, {}},
        {"the model stays applied before -4", {0, 9}, -4, {"SetMeshSource"}, Text(kTriangleObj)},
        {"a negative format", {-1, 0}, -4, {}, {}},
        {"a glTF model", {3}, 0, {"SetMeshSource"}, Text(kGlb)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object for each case, so the log and the loader show this list alone.
        PlainObject& o = Make();
        DataList data;
        // Refused and ignored formats carry the PNG bytes as well, so the differing results come
        // from the format number and not from the content.
        for (int f : c.formats)
            data.AppendItem(Element(f, f == 0 ? Bytes(kTriangleObj) : f == 3 ? Bytes(kGlb) : Bytes(kPng)));
        EXPECT_EQ(c.result, o.SetData(data));
        EXPECT_EQ(c.handed, Handed(o));
        if (!c.meshOf.empty()) {
            const pz::BinMem bytes = Bytes(c.meshOf.data(), c.meshOf.size());
            // Checked first because two null pointers would compare equal on the next line.
            ASSERT_TRUE(LoaderOf(bytes));
            EXPECT_EQ(LoaderOf(bytes).get(), Node(o).m_loader.get());
        } else {
            EXPECT_FALSE(Node(o).m_loader);
        }
    }
}

TEST_F(SceneObjectDataTest, TheQuadAndTheModelsAreReadAsTheirFormats)
{
    PlainObject& quad = Make();
    PlainObject& model = Make();
    DataList texture, glb;
    texture.AppendItem(Element(2, Bytes(kPng)));
    glb.AppendItem(Element(3, Bytes(kGlb)));
    ASSERT_EQ(0, quad.SetData(texture));
    ASSERT_EQ(0, model.SetData(glb));
    // MeshOf answers null for a missing entry and dynamic_cast keeps it null, so this fails for an
    // absent mesh as well as for one of another class.
    EXPECT_TRUE(dynamic_cast<ObjMeshFile*>(MeshOf(Bytes(kQuadObj)).get()));
    EXPECT_TRUE(dynamic_cast<GLTFMeshFile*>(MeshOf(Bytes(kGlb)).get()));
    EXPECT_TRUE(Node(quad).m_texture);
}

TEST_F(SceneObjectDataTest, ObjectsOfTheSameGlbBytesShareOneModelAndOneChangedByteMakesAnother)
{
    PlainObject& a = Make();
    PlainObject& b = Make();
    PlainObject& c = Make();
    pz::BinMem changed = Bytes(kGlb);
    // sizeof counts the terminator, so index size - 2 is the last content byte: 's' (0x73) becomes
    // 'r' (0x72). The length stays equal, which leaves the content alone to tell the two models
    // apart.
    changed.GetBuffer()[sizeof kGlb - 2] ^= 1;
    DataList same, other;
    same.AppendItem(Element(3, Bytes(kGlb)));
    other.AppendItem(Element(3, changed));

    // Counts are taken relative to this value, so meshes already in the table do not matter.
    const std::size_t before = m_pController->GetMeshFiles().size();
    ASSERT_EQ(0, a.SetData(same));
    ASSERT_EQ(0, b.SetData(same));
    EXPECT_EQ(before + 1, m_pController->GetMeshFiles().size());
    EXPECT_EQ(Node(a).m_loader.get(), Node(b).m_loader.get());

    ASSERT_EQ(0, c.SetData(other));
    EXPECT_EQ(before + 2, m_pController->GetMeshFiles().size());
    EXPECT_NE(Node(a).m_loader.get(), Node(c).m_loader.get());
}

TEST_F(SceneObjectDataTest, TheScaleFactorIsKeptWithinZeroExclusiveToFive)
{
    PlainObject& o = Make();
    EXPECT_EQ(1.0, o.GetScaleFactor());
    EXPECT_EQ(5.0, o.GetMaxScaleFactor());
    // Moves the factor off its default, so that the first case below is a real change to 5.0.
    ASSERT_EQ(0, o.SetScaleFactor(2.5));
    // The order matters: the four refused values come after 5.0 and have to leave it standing, and
    // 0.25 then shows that a refusal does not block later changes. NaN compares false with every
    // number, so a check that merely looks for values out of range would let it through.
    const struct {
        double factor;
        int result;
        double kept;
    } cases[] = {
        {5.0, 0, 5.0},
        {5.000001, -12, 5.0},
        {0.0, -12, 5.0},
        {-1.0, -12, 5.0},
        {std::numeric_limits<double>::quiet_NaN(), -12, 5.0},
        {0.25, 0, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        EXPECT_EQ(c.result, o.SetScaleFactor(c.factor));
        EXPECT_EQ(c.kept, o.GetScaleFactor());
        // The node's scale has to match the kept factor after a refusal too.
        EXPECT_EQ(c.kept, o.GetObject()->GetScale());
    }
}

TEST_F(SceneObjectDataTest, CoordinatesStandTheNodeOnTheGlobeAndAreKeptAsGiven)
{
    PlainObject& o = Make();
    EXPECT_FALSE(o.GetCoordinates().HasCoordinates());
    // An altitude of exactly 0.0 reaches the node as -1, while -3.0 passes unchanged, so the
    // replacement is for zero and not for negative values. The altitudes are exact in float, which
    // allows comparison by equality.
    const struct {
        double altitude;
        bool accept;
        int result;
        float handed;
    } cases[] = {
        {0.0, true, 0, -1.0f},
        {12.5, true, 0, 12.5f},
        {-3.0, true, 0, -3.0f},
        {7.0, false, -15, 7.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.altitude);
        // Latitude comes first here, then longitude: 45.25 is expected in the node's y and -7.5 in
        // its x.
        qorImpl::CCoordinates at(45.25, -7.5, c.altitude);
        at.SetSceneObject(4);
        Node(o).m_accept = c.accept;
        EXPECT_EQ(c.result, o.SetCoordinates(at));
        EXPECT_EQ(c.handed, Node(o).m_altitude);
        EXPECT_EQ(-7.5, Node(o).m_lonLat.x);
        EXPECT_EQ(45.25, Node(o).m_lonLat.y);
        // A reference to another scene object is not carried over to the node.
        EXPECT_EQ(-1, Node(o).m_reference);
        // Holds for the refused case as well: SetCoordinates answers -15 there, yet the object
        // keeps the new coordinates.
        EXPECT_TRUE(o.GetCoordinates().Equals(at));
        // The object answers the caller's altitude, 0.0 in the first case, and not the -1 given to
        // the node.
        EXPECT_EQ(c.altitude, o.GetCoordinates().GetAltitude());
    }
}

TEST_F(SceneObjectDataTest, OrientationAndVisibilityGoToTheNode)
{
    PlainObject& o = Make();
    // A unit quaternion (0.36 + 0.64 = 1), expected back exactly, without rounding.
    ASSERT_EQ(0, o.SetOrientation(std::make_tuple(0.0, 0.6, 0.0, 0.8)));
    EXPECT_EQ(std::make_tuple(0.0, 0.6, 0.0, 0.8), o.GetOrientation());

    EXPECT_TRUE(o.GetVisibility());
    o.SetVisibility(false);
    EXPECT_TRUE(Node(o).m_hidden);
    EXPECT_FALSE(o.GetVisibility());
    o.SetVisibility(true);
    EXPECT_TRUE(o.GetVisibility());
}

TEST_F(SceneObjectDataTest, AProducedObjectOwnsItsNodeUntilReleasedAndRemovesItThen)
{
    std::vector<qortest::LogLine> lines;
    // Set before Produce because the creation line is logged during it. The hook writes into the
    // local vector, so it is reset before the vector goes.
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qortest::CaptureHook(&lines));
    DataList data;
    data.AppendItem(Element(0, Bytes(kTriangleObj)));
    const PlainObject::TProducedObject made = PlainObject::Produce(data, *m_pApiScene);
    ASSERT_EQ(0, made.second);
    // Read now, since the object must not be used after its Release.
    const unsigned long id = made.first->GetObjectId();
    // This reference keeps the node alive after it leaves the scene, so the test can still ask
    // below whether it leads back to an object.
    const pz::shared_ptr<ISceneNode> node = m_pScene->GetSceneObjectWithId(static_cast<long>(id));
    ASSERT_TRUE(node);
    EXPECT_EQ(made.first, PlainObject::GetSDKObjectFromSphereObject(node.get()));
    EXPECT_EQ(LoaderOf(Bytes(kTriangleObj)).get(), static_cast<PlacedNode&>(*node).m_loader.get());
    EXPECT_EQ(0, made.first->GetType());

    made.first->Release();
    pz::Platform::GetPlatformData()->m_pLog->ResetLogHookInterface();
    EXPECT_FALSE(m_pScene->GetSceneObjectWithId(static_cast<long>(id)));
    EXPECT_FALSE(PlainObject::GetSDKObjectFromSphereObject(node.get()));
    int created = 0, deletions = 0;
    for (const qortest::LogLine& line : lines) {
        const std::string text = qortest::LoggedMessage(line);
        const bool create = text.find("Create object " + std::to_string(id)) != std::string::npos;
        const bool deletion = text.find("Scene obj " + std::to_string(id) + " deleted") != std::string::npos;
        if (create || deletion) {
            SCOPED_TRACE(text);
            EXPECT_EQ(pz::Log::eInfo, line.level);
            EXPECT_NE(std::string::npos, text.find("<SDK>"));
        }
        // A bool adds 0 or 1, so these count the matching lines.
        created += create;
        deletions += deletion;
    }
    EXPECT_EQ(1, created);
    // One release logs the deletion message twice.
    EXPECT_EQ(2, deletions);
}

TEST_F(SceneObjectDataTest, TheNodeAndTheApiHandleAreHandedOutAsNewReferences)
{
    DataList none;
    // Not made with Make: the handle below takes the object over, and TearDown would release it a
    // second time.
    const PlainObject::TProducedObject made = PlainObject::Produce(none, *m_pApiScene);
    ASSERT_EQ(0, made.second);
    const unsigned long id = made.first->GetObjectId();
    const pz::shared_ptr<ISceneNode> node = made.first->GetSphereObject();
    ASSERT_TRUE(node);
    EXPECT_EQ(made.first->GetObject().get(), node.get());
    // Before a handle holds it there is none to answer, and asking does not throw.
    EXPECT_EQ(nullptr, made.first->GetAPIObject());
    std::shared_ptr<qor::MapSceneObject> handle(new qor::MapSceneObject(made.first, qor::AdoptTag{}, nullptr));
    // The object must not keep the handle alive: the reset below has to drop the last holder for
    // the release to happen.
    made.first->SetApiHandle(handle);
    EXPECT_EQ(handle, made.first->GetAPIObject());
    // The handle's end releases the object, which removes the node from the scene.
    handle.reset();
    EXPECT_FALSE(m_pScene->GetSceneObjectWithId(id));
}

TEST_F(SceneObjectDataTest, APlainObjectKeepsNoCameraStateAndIsFollowedByNone)
{
    PlainObject& o = Make();
    qorImpl::CDataBuffer buffer("kept", 4);
    // Saving reads the object only: a const object saves too.
    const qorImpl::CMapSceneObject& saved = o;
    EXPECT_EQ(-4, saved.SaveState(buffer, nullptr));
    // The refused save leaves the buffer's four bytes in place, neither emptied nor extended.
    EXPECT_EQ(4, buffer.GetSize());
    EXPECT_EQ(-4, o.RestoreState(buffer, nullptr));
    EXPECT_EQ(0.0, o.GetTrackingObjectHeading(nullptr));
    EXPECT_EQ(0.0, o.GetTrackingObjectPitch(nullptr));
    EXPECT_EQ(0.0, o.GetTrackingObjectDistance(nullptr));
    EXPECT_EQ(0.0, o.GetTrackingObjectZoomFactor(nullptr));
}

TEST_F(SceneObjectDataTest, ProductionFailsWithTheErrorOfTheDataAndLeavesNoNode)
{
    DataList data;
    data.AppendItem(Element(0, Bytes(kTriangleObj)));
    // The triangle before it is accepted, so the failure arrives when the node already exists and
    // has a mesh; the count below shows that it is taken out again.
    data.AppendItem(Element(7, Bytes(kPng)));
    const int before = m_pScene->GetSceneObjectCount();
    std::vector<qortest::LogLine> lines;
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qortest::CaptureHook(&lines));
    const PlainObject::TProducedObject made = PlainObject::Produce(data, *m_pApiScene);
    pz::Platform::GetPlatformData()->m_pLog->ResetLogHookInterface();
    EXPECT_EQ(-4, made.second);
    // A failed production hands out no object, so the test has nothing to release.
    EXPECT_FALSE(made.first);
    EXPECT_EQ(before, m_pScene->GetSceneObjectCount());
    // An object that never showed its data was never created for the caller.
    for (const qortest::LogLine& line : lines)
        EXPECT_EQ(std::string::npos, qortest::LoggedMessage(line).find("Create object"));
}

} // namespace MapSceneObjectData_test
} // namespace
