// Scene objects made through the main controller: the built-in lit programs, ids and set-up of
// objects made by type, and the content-keyed caches of meshes, loaders and textures.
#include <Sphere/MainController.h>
#include <Sphere/CSceneNew.h>
#include <Sphere/IGraphicObject.h>
#include <Sphere/ObjLoaderFromFileToGPU.h>
#include <Sphere/ObjMeshFile.h>
#include <Sphere/ShaderContainer.h>
#include <Sphere/TextureContainer.h>

#include <support/ApiThreadFixture.h>
#include <support/DataProviderTestSupport.h>
#include <support/GlobeRenderRecorder.h>
#include <support/RecordingSceneObject.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace MainControllerSceneObjects_test {

using Log = std::vector<std::string>;

using RecordingObject = qortest::RecordingSceneObject;

// A scene node that is no graphic object.
class PlainNode : public SceneNode {};

// The length comes from the string itself, so no terminator is stored. Each call makes a new
// buffer, which means that a cache hit on equal text can only come from the content, not from the
// buffer's address.
pz::BinMem Bytes(std::string const& text)
{
    pz::BinMem bytes;
    bytes.Write(text.data(), static_cast<unsigned long>(text.size()));
    return bytes;
}

// Three vertices and one face, with -1 as the smallest x. The character at index 3 is the '1' of
// that first "-1"; the test on shared bytes changes it, so the start of this text must stay as it
// is.
const std::string kQuad = "v -1 0 1\r\nv 1 0 1\r\nv 1 0 -1\r\nf 1 2 3\r\n";

// Gives each test one controller whose "navarrow" objects record the calls they get, and one scene
// that already holds its globe.
class ApiSceneObjectsTest : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        m_pController = MainController::Produce();
        ASSERT_TRUE(m_pController);
        // Storing a maker under a name already in the factory replaces the built-in one. It has to
        // happen before the first object is made, because Make casts to RecordingObject without a
        // check.
        m_pController->InsertIGraphicObjectElementInObjectFactory(
            const_cast<char16_t*>(u"navarrow"), reinterpret_cast<void*>(&IGraphicObject::createInstance<RecordingObject>));
        // The second half of the answer is the new scene's id when it is positive, and an error
        // when it is negative.
        auto made = m_pController->CreateScene(true);
        ASSERT_GT(made.second, 0);
        m_sceneId = static_cast<unsigned long>(made.second);
        // A borrowed pointer: the handle in made ends with this function, and from then on the
        // controller alone keeps the scene alive.
        m_pScene = static_cast<CSceneNew*>(made.first.get());
    }
    void TearDown() override
    {
        // Cleared before the controller goes, since the scene is freed with it.
        m_pScene = nullptr;
        m_pController.reset();
        ApiThreadTest::TearDown();
    }
    // Writes the new object's id to id and returns a borrowed pointer that is good while the scene
    // holds the object. The static casts are right only because SetUp put the recording class
    // behind "navarrow".
    RecordingObject* Make(unsigned long& id)
    {
        auto made = m_pController->CreateObjectInScene(u"navarrow", m_sceneId, id);
        EXPECT_EQ(made.second, 0);
        return static_cast<RecordingObject*>(static_cast<IGraphicObject*>(made.first.get()));
    }

    qortest::ScopedFakeMapCache m_MapCache;
    qortest::GlobeRenderRecorder m_Recorder;
    pz::shared_ptr<MainController> m_pController;
    unsigned long m_sceneId = 0;
    CSceneNew* m_pScene = nullptr;
};

TEST_F(ApiSceneObjectsTest, DefaultShadersAreRegisteredInOrderAndReplaceSameNames)
{
    auto const& shaders = m_pController->GetShaders();
    ASSERT_EQ(shaders.size(), 2u);
    auto def = shaders.find(pz::StringA("worldDefaultObjectLight"));
    auto tex = shaders.find(pz::StringA("texturedObjectLight"));
    ASSERT_NE(def, shaders.end());
    ASSERT_NE(tex, shaders.end());
    // Kept only to compare addresses. AddDefaultShaders puts a new container in this entry, so the
    // old one may be gone afterwards and must not be dereferenced.
    ShaderContainer* before = def->second.get();
    m_pController->AddDefaultShaders();
    // Both names were registered before, so a second registration replaces two entries and the
    // count stays at 2.
    EXPECT_EQ(m_pController->GetShaders().size(), 2u);
    EXPECT_NE(m_pController->GetShaders().find(pz::StringA("worldDefaultObjectLight"))->second.get(), before);
}

TEST_F(ApiSceneObjectsTest, ObjectsInAGlobeSceneAreNumberedFrom124AndSetUpForTheLatePass)
{
    // The one object is the globe, which has an id of its own outside the numbering that starts at
    // 124.
    ASSERT_EQ(m_pScene->GetSceneObjectCount(), 1);
    unsigned long first = 0, second = 0;
    RecordingObject* a = Make(first);
    RecordingObject* b = Make(second);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(first, 124u);
    EXPECT_EQ(second, 125u);
    EXPECT_EQ(a->GetObjectId(), 124);
    EXPECT_TRUE(a->IsRenderLate());
    EXPECT_EQ(a->GetSceneNotifier(), static_cast<ISceneUpdateNotifier*>(m_pScene));
    EXPECT_EQ(a->m_shader, m_pController->GetShaders().find(pz::StringA("worldDefaultObjectLight"))->second);
    // Making an object by type hands over the plain lit program only; the textured one follows
    // when a mesh is attached.
    EXPECT_EQ(a->m_log, (Log{"SetShaderContainer"})); // no Init
    EXPECT_TRUE(a->GetName().IsEmpty());
    EXPECT_EQ(m_pScene->GetSceneObjectWithId(125).get(), b);
}

// Shows that the next id does not follow from the number of objects. The first object got 124
// while the scene held one, so a count would give 123 + count. After the removal three objects are
// left, and 123 + 3 = 126 is still taken by the third.
TEST_F(ApiSceneObjectsTest, AnIdAfterARemovalIsNotOneStillInUse)
{
    unsigned long ids[3] = {};
    for (auto& id : ids)
        Make(id);
    // RemoveSceneElement takes a handle, so the object is looked up first. This handle also keeps
    // the removed object alive to the end of the test.
    pz::shared_ptr<IGraphicObject> firstObject = m_pScene->GetSceneObjectWithId(ids[0]);
    m_pScene->RemoveSceneElement(firstObject);
    unsigned long next = 0;
    RecordingObject* made = Make(next);
    EXPECT_EQ(next, 127u);
    EXPECT_EQ(m_pScene->GetSceneObjectWithId(126).get(), m_pScene->GetSceneObjectWithId(ids[2]).get());
    EXPECT_EQ(m_pScene->GetSceneObjectWithId(next).get(), made);
}

TEST_F(ApiSceneObjectsTest, UnknownTypeOrSceneAnswersMinusOneAndAllOnes)
{
    // One case for each reason to refuse: a type that is not in the factory, a known type in the
    // wrong case, and a scene id that does not exist.
    const struct {
        const char16_t* type;
        unsigned long scene;
    } cases[] = {{u"nosuchtype", m_sceneId}, {u"NavArrow", m_sceneId}, {u"navarrow", m_sceneId + 40}};
    for (auto const& c : cases) {
        // Starts at a value that is neither a real id nor the error value, so a call that left it
        // unwritten would show.
        unsigned long id = 5;
        auto made = m_pController->CreateObjectInScene(c.type, c.scene, id);
        EXPECT_EQ(made.second, -1);
        EXPECT_FALSE(made.first);
        EXPECT_EQ(id, ~0ul);
        // Pins the width as well: with a 32-bit unsigned long, ~0ul would be 0xFFFFFFFF and this
        // comparison would fail.
        EXPECT_EQ(id, 0xFFFFFFFFFFFFFFFFul);
    }
    // None of the refused calls left an object behind; the globe is still alone.
    EXPECT_EQ(m_pScene->GetSceneObjectCount(), 1);
}

// Scene ids are 32-bit: the upper half of the API's wider id does not take part.
TEST_F(ApiSceneObjectsTest, SceneIdIsComparedInItsLower32Bits)
{
    unsigned long id = 0;
    // For scene 1 the id passed is 4294967297, whose lower 32 bits are 1 again, so the object
    // lands in the fixture's scene.
    auto made = m_pController->CreateObjectInScene(u"navarrow", m_sceneId | (1ul << 32), id);
    EXPECT_EQ(made.second, 0);
    EXPECT_EQ(id, 124u);
    EXPECT_EQ(m_pScene->GetSceneObjectCount(), 2);
}

TEST_F(ApiSceneObjectsTest, KeyIsSizeAndCrcOrderedAsOneNumberCrcHigh)
{
    pz::BinMem empty;
    MainController::TDataFormatCrc none = MainController::KeyOf(empty);
    EXPECT_EQ(none.size, 0);
    EXPECT_EQ(none.crc, 0u);
    // The CRC-32 check value of "123456789".
    MainController::TDataFormatCrc nine = MainController::KeyOf(Bytes("123456789"));
    EXPECT_EQ(nine.size, 9);
    EXPECT_EQ(nine.crc, 0xCBF43926u);
    // The CRC decides before the size; a CRC with the top bit set is a negative number.
    MainController::TDataFormatCrc a{100, 1}, b{1, 2}, c{1, 0x80000000u};
    // As one number a is 1 * 2^32 + 100 = 4294967396 and b is 2 * 2^32 + 1 = 8589934593, so a
    // comes first although its size is larger.
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    // With 0x80000000 in the upper half the sign bit is set, which puts c below every key whose
    // CRC is less than that.
    EXPECT_TRUE(c < a);
    // The extra parentheses keep the macro from taking the commas inside the braces as separators
    // of its arguments.
    EXPECT_TRUE((MainController::TDataFormatCrc{1, 5} == MainController::TDataFormatCrc{1, 5}));
    EXPECT_FALSE((MainController::TDataFormatCrc{1, 5} == MainController::TDataFormatCrc{2, 5}));
    // The same key from bytes in place; none for no bytes or a size that is not positive.
    EXPECT_TRUE(MainController::KeyOf("123456789", 9) == nine);
    // A null pointer with a positive size, a size of zero and a negative size each give the key of
    // an empty buffer.
    for (const MainController::TDataFormatCrc k :
         {MainController::KeyOf(nullptr, 9), MainController::KeyOf("123456789", 0), MainController::KeyOf("1", -3)}) {
        EXPECT_EQ(k.size, 0);
        EXPECT_EQ(k.crc, 0u);
    }
}

TEST_F(ApiSceneObjectsTest, AMeshFileAddedUnderAKeyIsFoundAndKeepsItsPlace)
{
    const MainController::TDataFormatCrc key = MainController::KeyOf(Bytes(kQuad));
    EXPECT_FALSE(m_pController->FindMeshFile(key));
    // Two separate objects over equal bytes, so the comparisons below can tell which of them the
    // cache kept.
    const pz::shared_ptr<MeshObjectFile> first(pz::make_shared<ObjMeshFile>(Bytes(kQuad)));
    const pz::shared_ptr<MeshObjectFile> second(pz::make_shared<ObjMeshFile>(Bytes(kQuad)));
    EXPECT_EQ(first, m_pController->AddMeshFile(key, first));
    // A caller has to go on with the handle returned here, because its own file is not the cached
    // one when the key was taken before.
    EXPECT_EQ(first, m_pController->AddMeshFile(key, second)) << "the one cached stays";
    EXPECT_EQ(first, m_pController->FindMeshFile(key));
    // The bytes' own attach finds it as well.
    unsigned long id = 0;
    // AttachMeshToSceneObject works out the key from the bytes itself. Ending up with first shows
    // that it reaches the same entry as KeyOf and AddMeshFile.
    RecordingObject* a = Make(id);
    m_pController->AttachMeshToSceneObject<ObjMeshFile>(Bytes(kQuad), a);
    ASSERT_TRUE(a->m_loader);
    EXPECT_EQ(first, a->m_loader->getMeshObjectFile());
}

TEST_F(ApiSceneObjectsTest, SameBytesShareOneMeshFileAndLoaderOneByteMoreMakesASecondPair)
{
    unsigned long id = 0;
    RecordingObject* a = Make(id);
    RecordingObject* b = Make(id);
    RecordingObject* c = Make(id);
    // Drops the entry written when the object was made, so that the log holds only the calls of
    // the attach.
    a->m_log.clear();
    m_pController->AttachMeshToSceneObject<ObjMeshFile>(Bytes(kQuad), a);
    m_pController->AttachMeshToSceneObject<ObjMeshFile>(Bytes(kQuad), b);
    // Both programs are handed over before the mesh source.
    EXPECT_EQ(a->m_log, (Log{"SetShaderContainer", "SetShaderContainerWithTexture", "SetMeshSource"}));
    EXPECT_EQ(a->m_shader, m_pController->GetShaders().find(pz::StringA("worldDefaultObjectLight"))->second);
    EXPECT_EQ(a->m_texturedShader, m_pController->GetShaders().find(pz::StringA("texturedObjectLight"))->second);
    ASSERT_TRUE(a->m_loader);
    EXPECT_EQ(a->m_loader, b->m_loader);
    EXPECT_EQ(m_pController->GetMeshFiles().size(), 1u);
    EXPECT_EQ(m_pController->GetMeshLoaders().size(), 1u);
    EXPECT_EQ(a->m_loader->getMeshObjectFile(), m_pController->GetMeshFiles().begin()->second);

    std::string changed = kQuad;
    // Turns the first vertex into "v -2 0 1". The length stays the same, so the two keys differ in
    // their CRC alone.
    changed[3] = '2';
    m_pController->AttachMeshToSceneObject<ObjMeshFile>(Bytes(changed), c);
    EXPECT_NE(c->m_loader, a->m_loader);
    EXPECT_NE(c->m_loader->getMeshObjectFile(), a->m_loader->getMeshObjectFile());
    EXPECT_EQ(m_pController->GetMeshFiles().size(), 2u);
    EXPECT_EQ(m_pController->GetMeshLoaders().size(), 2u);
    // Each mesh file is parsed from its own bytes.
    ASSERT_TRUE(c->m_loader->getMeshObjectFile()->LoadFromFile());
    // The first file is parsed after the changed one and still answers -1, so the two share no
    // parsed data.
    ASSERT_TRUE(a->m_loader->getMeshObjectFile()->LoadFromFile());
    // The bounds are read only after LoadFromFile has parsed the vertices.
    EXPECT_EQ(c->m_loader->getMeshObjectFile()->GetMinVertex().x, -2.0);
    EXPECT_EQ(a->m_loader->getMeshObjectFile()->GetMinVertex().x, -1.0);
}

TEST_F(ApiSceneObjectsTest, TexturesAreSharedByContentAndReachTheIndexGiven)
{
    unsigned long id = 0;
    RecordingObject* a = Make(id);
    RecordingObject* b = Make(id);
    a->m_log.clear();
    m_pController->AddTextureToSceneObject(Bytes("BMpicture"), a, 3);
    m_pController->AddTextureToSceneObject(Bytes("BMpicture"), b, 0);
    EXPECT_EQ(a->m_log, (Log{"AddTexture 3 0"}));
    // Only the last entry is compared, as b's log was not cleared and still begins with the call
    // from its making.
    EXPECT_EQ(b->m_log.back(), "AddTexture 0 0");
    ASSERT_TRUE(a->m_texture);
    EXPECT_EQ(a->m_texture, b->m_texture);
    EXPECT_EQ(m_pController->GetTextures().size(), 1u);

    m_pController->AddTextureToSceneObject(Bytes("BMother"), b, 1);
    EXPECT_NE(b->m_texture, a->m_texture);
    EXPECT_EQ(m_pController->GetTextures().size(), 2u);

    // This content is new to the cache, so a third entry would appear if the bytes were cached for
    // a node that cannot take a texture.
    PlainNode plain;
    m_pController->AddTextureToSceneObject(Bytes("BMthird"), &plain, 1);
    EXPECT_EQ(m_pController->GetTextures().size(), 2u);
}

} // namespace MainControllerSceneObjects_test
} // namespace
