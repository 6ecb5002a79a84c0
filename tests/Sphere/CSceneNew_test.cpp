// The scene's object list: insertion with the focus on the first object, removal by id and by
// object (with the focus pointers to the removed object cleared), the texture drop, look-ups by
// signed and unsigned id and by position, element operations, the globe the scene makes itself,
// lists that cannot grow, and the order in which a scene lets go of what it holds.
#include <Sphere/CSceneNew.h>
#include <Sphere/CSphere.h>
#include <support/PlatformFixture.h>
#include <support/SceneTestObjects.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace CSceneNew_test {

using qortest::LoggingObject;
using qortest::OpenScene;
using qortest::SceneLog;

// Distinct, aligned, non-null addresses with nothing behind them: 1 gives 64 and 2 gives 128. They
// serve as keys of the view set and as arguments that are handed on, so code that reads through
// one of them would crash.
C3DCameraView* FakeView(uintptr_t n) { return reinterpret_cast<C3DCameraView*>(n * 64); }

// The helpers build on the scene that the base fixture holds. Object and Globe make something
// without listing it, Insert lists it, and MarkViewsInitialised sets up a state from which a test
// can tell whether an operation cleared the view set.
class SceneObjectsTest : public qortest::SceneTest {
protected:

    // The object writes to the fixture's log. The result is not yet in the scene, which lets a
    // test use it as a stranger with a chosen id.
    pz::shared_ptr<IGraphicObject> Object(long id)
    {
        return pz::shared_ptr<IGraphicObject>(pz::make_shared<LoggingObject>(id, log));
    }
    // The sphere has id 0 and is given the scene that exists at the time of the call, so a test
    // that replaces the scene must do so before calling this.
    pz::shared_ptr<IGraphicObject> Globe()
    {
        pz::Vec3<double> origin(0, 0, 0);
        return pz::shared_ptr<IGraphicObject>(pz::make_shared<CSphere>(0, scene.get(), origin, 1.0));
    }
    // Hands the same pointer back, so a caller that stores the result holds a reference beside the
    // list's own. When the result is dropped, the list is left as the only owner, which the tests
    // of destruction depend on.
    pz::shared_ptr<IGraphicObject> Insert(pz::shared_ptr<IGraphicObject> object)
    {
        scene->InsertSceneElement(object);
        return object;
    }
    // Leaves two entries in the set. Afterwards a size of 2 means that an operation left the set
    // alone, and an empty set means that it was cleared. Insertions clear it too, so tests call
    // this again after their last Insert.
    void MarkViewsInitialised()
    {
        scene->InitializedViews().insert(FakeView(1));
        scene->InitializedViews().insert(FakeView(2));
    }
    // A new camera starts with its focus on the first object of the list, so objects have to be
    // inserted before the camera is made. GetCameraAt gives the concrete Camera, whose focus the
    // tests read and set.
    pz::shared_ptr<Camera> MakeCamera(unsigned int id)
    {
        scene->CreateCamera(id, pz::Vec3<double>(0, 0, 3), pz::Quat<float>(0, 0, 0, 1), u"cam");
        return scene->GetCameraAt(id);
    }

    // One log for the objects of a test, so the entries show the order of calls across objects and
    // not just within one. GoogleTest makes a new fixture for each test, so the log starts empty.
    std::shared_ptr<SceneLog> log = std::make_shared<SceneLog>();
};

TEST_F(SceneObjectsTest, InsertionFocusesTheFirstObjectAndKeepsDuplicates)
{
    const auto& list = scene->GetObjectList(); // taken before: it follows the changes
    MarkViewsInitialised();
    auto globe = Insert(Globe());
    // The globe went into an empty list, so there was no first object to focus on. The object
    // inserted next, at position 1, does get the globe as its focus.
    EXPECT_EQ(globe->GetFocusObject(), nullptr);
    EXPECT_TRUE(scene->InitializedViews().empty());

    auto a = Insert(Object(5));
    MarkViewsInitialised();
    // The same object a second time: insertion does not look for duplicates, so the list becomes
    // globe, a, a.
    Insert(a);
    EXPECT_TRUE(scene->InitializedViews().empty());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].get(), a.get());
    EXPECT_EQ(list[2].get(), a.get());
    EXPECT_EQ(a->GetFocusObject(), globe.get());
    // The object reaches its globe through its focus pointer, which is why a dangling focus would
    // matter to GetSphere as well.
    EXPECT_EQ(a->GetSphere(), globe.get());
    EXPECT_EQ(scene->GetSceneObjectCount(), 3);
    // An empty pointer is not listed: every look-up would read through it.
    MarkViewsInitialised();
    pz::shared_ptr<IGraphicObject> none;
    scene->InsertSceneElement(none);
    EXPECT_EQ(scene->GetSceneObjectCount(), 3);
    EXPECT_EQ(scene->GetSceneObject(12), nullptr);
    // Still two marks: the empty pointer is turned away before the step that clears the view set,
    // not merely left out of the list.
    EXPECT_EQ(scene->InitializedViews().size(), 2u);
    // The list's own reference, twice, and ours.
    EXPECT_EQ(a.use_count(), 3);
}

// RemoveObject answers 0 when it removed an entry and -1 when no object has the id. With the ids
// 0, 4, 4 in the list, removing 4 takes position 1, and the second object 4 moves from position 2
// to 1.
TEST_F(SceneObjectsTest, RemoveObjectByIdTakesTheFirstMatchOnly)
{
    EXPECT_EQ(scene->RemoveObject(0), -1); // empty list
    auto globe = Insert(Globe());
    auto first = Insert(Object(4));
    auto second = Insert(Object(4));
    MarkViewsInitialised();
    EXPECT_EQ(scene->RemoveObject(9), -1);
    // A removal that finds nothing must not make the views initialise again, so the marks survive.
    EXPECT_EQ(scene->InitializedViews().size(), 2u);
    EXPECT_EQ(scene->GetSceneObjectCount(), 3);

    EXPECT_EQ(scene->RemoveObject(4), 0);
    EXPECT_TRUE(scene->InitializedViews().empty());
    ASSERT_EQ(scene->GetSceneObjectCount(), 2);
    EXPECT_EQ(scene->GetSceneObjectAt(0), globe.get());
    EXPECT_EQ(scene->GetSceneObjectAt(1), second.get());
    EXPECT_EQ(first.use_count(), 1); // the list's reference is released
}

TEST_F(SceneObjectsTest, RemoveSceneElementTakesTheFirstEntryAndClearsCameraFocus)
{
    auto a = Insert(Object(1));
    auto other = Insert(Object(2));
    // The list is now a, other, a. The double entry shows that the focus is cleared on every
    // camera that looks at a, even though one entry of a stays behind.
    Insert(a);
    // Cameras focused on the object, and one focused elsewhere.
    auto c2 = MakeCamera(2), c0 = MakeCamera(0), c5 = MakeCamera(5);
    // This camera also started on a, the first object, so it has to be moved to the other one. It
    // proves that the clearing compares the focus pointer and does not simply reset each camera.
    c5->SetFocusObject(other.get());
    MarkViewsInitialised();

    // RemoveSceneElement compares addresses, unlike RemoveObject, which compares ids. An object
    // that merely shares the id 1 must leave the list, the marks and the focus pointers as they
    // were.
    pz::shared_ptr<IGraphicObject> stranger = Object(1);
    scene->RemoveSceneElement(stranger); // same id, other object: nothing happens
    EXPECT_EQ(scene->GetSceneObjectCount(), 3);
    EXPECT_EQ(scene->InitializedViews().size(), 2u);
    EXPECT_EQ(c0->GetFocusObject(), a.get());

    scene->RemoveSceneElement(a);
    ASSERT_EQ(scene->GetSceneObjectCount(), 2);
    EXPECT_EQ(scene->GetSceneObjectAt(0), other.get());
    EXPECT_EQ(scene->GetSceneObjectAt(1), a.get()); // the second entry stays
    EXPECT_EQ(c0->GetFocusObject(), nullptr);       // cleared all the same
    EXPECT_EQ(c2->GetFocusObject(), nullptr);
    EXPECT_EQ(c5->GetFocusObject(), other.get());
    EXPECT_TRUE(scene->InitializedViews().empty());
}

// Without the clearing, the cameras and the objects keep pointers to the freed globe, and asking
// them for their globe reads freed memory.
TEST_F(SceneObjectsTest, RemovingTheGlobeLeavesNoFocusOnIt)
{
    // Both ways of removal have to clear the pointers, and they differ in when the globe dies, so
    // each runs the same checks on a scene of its own.
    struct Case {
        const char* name;
        bool byId;
    };
    for (const Case& c : {Case{"by id", true}, Case{"by object", false}}) {
        SCOPED_TRACE(c.name);
        // Comes before Globe() because the sphere receives the current scene's address. A globe
        // made earlier would refer to the scene that this line destroys.
        scene.reset(new OpenScene());
        pz::shared_ptr<IGraphicObject> globe = Insert(Globe());
        auto marker = Insert(Object(7));
        auto camera = MakeCamera(1);
        // Without these two preconditions the null checks at the end would also pass for a camera
        // and a marker that never had a globe.
        ASSERT_NE(camera->GetSphere(), nullptr);
        ASSERT_NE(marker->GetSphere(), nullptr);
        if (c.byId) {
            // With this reference gone, the globe is destroyed during RemoveObject itself, so the
            // scene has to finish with it and its focus pointers inside that call.
            globe.reset(); // the list holds the last reference
            EXPECT_EQ(scene->RemoveObject(0), 0);
        } else {
            // Here the handle is the argument of the call and has to stay valid through it, so the
            // globe is freed by the reset that follows. In both branches the checks below run
            // after its destruction.
            scene->RemoveSceneElement(globe);
            globe.reset();
        }
        EXPECT_EQ(camera->GetFocusObject(), nullptr);
        EXPECT_EQ(camera->GetSphere(), nullptr);
        EXPECT_EQ(marker->GetFocusObject(), nullptr);
        EXPECT_EQ(marker->GetSphere(), nullptr);
    }
}

// Two objects share the id 3, yet the log gets a single entry, so the search stops at one match.
// An unknown id such as 8 neither reaches an object nor clears the marks.
TEST_F(SceneObjectsTest, UpdateSceneElementDropsTexturesOfTheFirstMatch)
{
    Insert(Object(3));
    Insert(Object(3));
    MarkViewsInitialised();
    scene->UpdateSceneElement(8);
    EXPECT_TRUE(log->empty());
    EXPECT_EQ(scene->InitializedViews().size(), 2u);

    scene->UpdateSceneElement(3);
    EXPECT_EQ(*log, SceneLog({"DelTextures(0,0)"}));
    EXPECT_TRUE(scene->InitializedViews().empty());
}

TEST_F(SceneObjectsTest, LookUpsBySignedAndUnsignedIdAndPosition)
{
    EXPECT_EQ(scene->GetSceneObjectAt(0), nullptr);
    auto minusOne = Insert(Object(-1));
    // With a 64-bit long this id is 4294967295, a positive number. It shares its low 32 bits with
    // -1, so a comparison cut to 32 bits would mix up the two objects.
    auto big = Insert(Object(long(0xFFFFFFFFl)));
    EXPECT_EQ(scene->GetSceneObject(-1), minusOne.get());
    // Converted to unsigned long, the id -1 becomes ULONG_MAX, so the unsigned look-up finds the
    // same object as the signed one.
    EXPECT_EQ(scene->GetSceneObjectWithId(ULONG_MAX).get(), minusOne.get());
    // The unsigned form compares all 64 bits: the 32-bit pattern of -1 is another id.
    EXPECT_EQ(scene->GetSceneObjectWithId(0xFFFFFFFFul).get(), big.get());
    EXPECT_EQ(scene->GetSceneObject(12), nullptr);
    EXPECT_FALSE(scene->GetSceneObjectWithId(12));

    pz::shared_ptr<IGraphicObject> found = scene->GetSceneObjectWithId(ULONG_MAX);
    // The three are the test's handle, the list's entry and the pointer just returned: the look-up
    // shares ownership, so a result stays valid after the object leaves the list.
    EXPECT_EQ(minusOne.use_count(), 3);

    EXPECT_EQ(scene->GetSceneObjectAt(1), big.get());
    // Two objects are listed, so 2 is one past the end. Positions outside the list, negative ones
    // included, answer null.
    EXPECT_EQ(scene->GetSceneObjectAt(2), nullptr);
    EXPECT_EQ(scene->GetSceneObjectAt(-1), nullptr);

    EXPECT_FALSE(scene->IsObjectInScene(nullptr));
    EXPECT_TRUE(scene->IsObjectInScene(big.get()));
    // It has the same id as a listed object but another address. Membership goes by address, so it
    // is not in the scene.
    auto outside = Object(-1);
    EXPECT_FALSE(scene->IsObjectInScene(outside.get()));
}

TEST_F(SceneObjectsTest, CustomDataIsStoredOnly)
{
    EXPECT_EQ(scene->GetCustomData(), nullptr);
    // Not a valid address: the scene must never read through it nor free it.
    void* const opaque = reinterpret_cast<void*>(uintptr_t(0x10));
    scene->SetCustomData(opaque);
    EXPECT_EQ(scene->GetCustomData(), opaque);
    // Destroyed here with the pointer still set, so a scene that freed or read its custom data
    // would fail inside this test.
    scene.reset();
}

// The arguments are the element, then for a move its second value, then the object's id and the
// view. Before any object is listed, the search for id 7 fails and the answer is false without a
// call.
TEST_F(SceneObjectsTest, ElementOperationsGoToTheObjectOfTheId)
{
    MarkViewsInitialised();
    EXPECT_FALSE(scene->RemoveObjectElement(4, 7, FakeView(1)));
    EXPECT_FALSE(scene->MoveElementInsideObject(4, 5, 7, FakeView(1)));
    EXPECT_TRUE(log->empty());

    auto minusOne = Insert(Object(-1));
    // Needed again because the insertion cleared the set. The final size check then shows that
    // removing or moving an element leaves the marks in place.
    MarkViewsInitialised();
    // The object id arrives unsigned and is looked up as the int it was.
    EXPECT_TRUE(scene->RemoveObjectElement(4, 0xFFFFFFFFu, FakeView(1)));
    EXPECT_TRUE(scene->MoveElementInsideObject(4, 5, 0xFFFFFFFFu, FakeView(1)));
    // The scene passes on what the object answers. The third call is therefore false although the
    // object was found, and it still appears in the log as RemoveLayer(6).
    static_cast<LoggingObject*>(minusOne.get())->answer = false;
    EXPECT_FALSE(scene->RemoveObjectElement(6, 0xFFFFFFFFu, FakeView(1)));
    EXPECT_EQ(*log, SceneLog({"RemoveLayer(4)", "MoveLayer(4,5)", "RemoveLayer(6)"}));
    EXPECT_EQ(scene->InitializedViews().size(), 2u);
}

TEST_F(SceneObjectsTest, AddSphereObjectNumbersTheGlobeByTheCount)
{
    auto first = Insert(Object(10));
    Insert(Object(11));
    Insert(Object(12));
    MarkViewsInitialised();
    pz::Vec3<double> centre(0, 0, 0);
    // A value that a success cannot leave behind, since new ids come from the object count. It
    // shows whether the id was written: 3 after the success, still -7 after the failure further
    // down.
    long id = -7;
    ASSERT_TRUE(scene->AddSphereObject(centre, id, 1.0));
    // Three objects were listed, so the globe gets the id 3 and also lands at position 3. The
    // count is used and not the highest id, which was 12.
    EXPECT_EQ(id, 3);
    ASSERT_EQ(scene->GetSceneObjectCount(), 4);
    IGraphicObject* globe = scene->GetSceneObjectAt(3);
    EXPECT_EQ(globe->GetObjectId(), 3);
    // The globe has no focus although object 10 heads the list. An ordinary object appended by
    // InsertSceneElement would have been focused on the first one.
    EXPECT_EQ(globe->GetFocusObject(), nullptr);
    EXPECT_NE(dynamic_cast<CSphere*>(globe), nullptr);
    EXPECT_EQ(globe->GetSceneNotifier(), static_cast<ISceneUpdateNotifier*>(scene.get()));
    EXPECT_TRUE(scene->InitializedViews().empty());

    // A globe whose Init fails changes nothing.
    MarkViewsInitialised();
    id = -7;
    auto failing = pz::make_shared<qortest::FailingSphere>(4, scene.get(), centre, 1.0);
    EXPECT_FALSE(scene->AddPreparedSphere(pz::shared_ptr<CSphere>(failing), id));
    EXPECT_EQ(id, -7);
    EXPECT_EQ(scene->GetSceneObjectCount(), 4);
    EXPECT_EQ(scene->InitializedViews().size(), 2u);
    // The converted temporary is gone after the call, so a count of 1 shows that the scene kept no
    // reference to the sphere it turned down.
    EXPECT_EQ(failing.use_count(), 1);
}

// The list is empty when Init runs, so numbering by the count gives the globe the id 0, and
// SphereId reports the same.
TEST_F(SceneObjectsTest, InitMakesTheUnitGlobeAtTheOrigin)
{
    scene->Init();
    ASSERT_EQ(scene->GetSceneObjectCount(), 1);
    auto* globe = dynamic_cast<CSphere*>(scene->GetSceneObjectAt(0));
    ASSERT_NE(globe, nullptr);
    EXPECT_EQ(scene->SphereId(), 0);
    EXPECT_EQ(globe->GetRadius(), 1.0);
    EXPECT_EQ(globe->GetCenter(), pz::Vec3<double>(0, 0, 0));
}

// Fills the list up to a capacity whose next growth asks the heap for at least 4 KiB.
void FillToFullCapacity(CSceneNew& scene, std::vector<pz::shared_ptr<IGraphicObject>>& keep,
                        const std::shared_ptr<SceneLog>& log)
{
    // Both conditions have to hold. Stopping at 300 entries alone could leave spare capacity, and
    // the next insertion would then not allocate at all. Stopping at a full but small list would
    // ask for a block too small to be refused.
    while (scene.GetObjectList().size() < 300 || scene.GetObjectList().size() != scene.GetObjectList().capacity()) {
        keep.push_back(pz::shared_ptr<IGraphicObject>(pz::make_shared<LoggingObject>(100, log)));
        scene.InsertSceneElement(keep.back());
    }
}

TEST_F(SceneObjectsTest, ListThatCannotGrow)
{
    std::vector<pz::shared_ptr<IGraphicObject>> keep;
    FillToFullCapacity(*scene, keep, log);
    const size_t count = scene->GetObjectList().size();
    pz::Vec3<double> centre(0, 0, 0);
    // Globe and extra object are made before the faults start, so the refused request is the
    // list's growth and not the making of these objects. The id is the count, as AddSphereObject
    // would choose it.
    auto globe = pz::make_shared<CSphere>(long(count), scene.get(), centre, 1.0);
    auto extra = Object(5);
    MarkViewsInitialised();
    long id = -7;
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(4096));
        // The globe is not in the list: no success, no id.
        EXPECT_FALSE(scene->AddPreparedSphere(pz::shared_ptr<CSphere>(globe), id));
        EXPECT_EQ(id, -7);
        // The two ways in differ here: AddPreparedSphere gives up before it clears the marks,
        // whereas InsertSceneElement clears them even when nothing was appended, as the last check
        // shows.
        EXPECT_EQ(scene->InitializedViews().size(), 2u);
        // The insertion runs its other steps as if the object were appended.
        scene->InsertSceneElement(extra);
        // Proves that a request was really refused. If the list had still had room, the checks
        // around it would be testing an ordinary insertion.
        EXPECT_GT(faults.Refused(), 0u);
    }
    EXPECT_EQ(scene->GetObjectList().size(), count);
    // The failed state can still be read after the faults have ended, and the entries that were
    // there before remain listed.
    EXPECT_TRUE(scene->GetObjectList().is_alloc_failed());
    EXPECT_FALSE(scene->IsObjectInScene(extra.get()));
    EXPECT_TRUE(scene->InitializedViews().empty());
}

TEST_F(SceneObjectsTest, DestructionReleasesCamerasThenObjectsThenListeners)
{
    // Writes its text when destroyed. Captured by a callback, it shows when the holder of that
    // callback lets go of it.
    struct Token {
        std::shared_ptr<SceneLog> log;
        std::string text;
        ~Token() { log->push_back(text); }
    };
    const auto callback = [this](const char* text) {
        // The temporary Token dies at the end of this statement and logs its text too. Copies of
        // the returned function share the one token made here, so the last of them to go adds a
        // single entry.
        auto token = std::make_shared<Token>(Token{log, text});
        return pz::function<void>([token] {});
    };
    // The returned handles are dropped, so the list owns both objects alone and their destructors
    // run when the scene releases the list.
    Insert(Object(1));
    Insert(Object(2));
    {
        // The inner scope ends this handle before the scene is destroyed. If it lived on, the
        // camera and its callback would outlast the scene and "~camera" would be missing from the
        // log.
        auto camera = MakeCamera(0);
        camera->SetRenderUpdateCallback(callback("~camera"));
    }
    scene->SetRenderUpdateCallback(callback("~listeners"));
    // Throws away the entries written during the set-up, such as those of the temporary tokens, so
    // the log holds just what the destruction writes.
    log->clear();
    scene.reset();
    EXPECT_EQ(*log, SceneLog({"~camera", "~object 1", "~object 2", "~listeners"}));
}

TEST_F(SceneObjectsTest, EachInterfaceReachesTheScene)
{
    auto object = Insert(Object(2));
    MakeCamera(4);
    // Each conversion may move the pointer to the place of that base inside the scene. Calls
    // through the four pointers check that they arrive at the same object, with its objects and
    // cameras.
    ISceneCore* core = scene.get();
    ISceneUpdateNotifier* notifier = scene.get();
    IScene* api = scene.get();
    IFocusedObject* focused = scene.get();
    EXPECT_EQ(core->GetSceneObject(2), object.get());
    EXPECT_TRUE(notifier->GetCameraById(4));
    EXPECT_EQ(api->GetSceneObjectWithId(2).get(), object.get());
    // The zoom level is -1 even though camera 4 exists. The call below passes null for all its
    // arguments, so it has to answer without reading through them.
    EXPECT_EQ(focused->GetCurrentZoomLevel(true), -1);
    EXPECT_FALSE(core->RenderLateSubObjects(nullptr, nullptr, nullptr));
}

// The byte offset of a virtual function's slot in its class's table (the Itanium form of a
// pointer to a virtual member: one plus the offset).
template <class F> long SlotOf(F f)
{
    // The two words are the function part and the adjustment of the object pointer. A compiler
    // with another layout stops here instead of yielding meaningless offsets.
    static_assert(sizeof(F) == 2 * sizeof(long), "pointer to member of two words");
    long words[2];
    // C++ has no cast from a pointer to member to an integer, so the bytes are copied out.
    std::memcpy(words, &f, sizeof(words));
    // With 8-byte pointers the first slot is stored as 1 and gives 0, and the third is stored as
    // 17 and gives 16. The second word is not needed.
    return words[0] - 1;
}

// Offsets one slot apart, starting at first.
void ExpectConsecutive(const std::vector<long>& offsets, long first, const char* table)
{
    // With first at 24 and 8-byte pointers, the expected offsets are 24, 32, 40 and so on. A
    // function added, removed or moved in the class makes the entries after it differ, and the
    // message names the first one.
    for (size_t i = 0; i < offsets.size(); ++i)
        EXPECT_EQ(offsets[i], first + long(i * sizeof(void*))) << table << " entry " << i;
}

// Callers built against these tables index them by slot, so their order is part of the interface.
TEST_F(SceneObjectsTest, BasesAndSlotsKeepTheirOrder)
{
    using TCreateById = IScene::TCameraResult (IScene::*)(unsigned int, const pz::Vec3<double>&,
                                                         const pz::Quat<float>&, const char16_t*);
    using TCreate = IScene::TCameraResult (IScene::*)(const pz::Vec3<double>&, const pz::Quat<float>&,
                                                     const char16_t*);
    using TDeleteHandle = int (IScene::*)(pz::shared_ptr<ICamera>&);
    using TDeleteId = int (IScene::*)(unsigned int);
    using TGetFirst = IScene::TCameraResult (IScene::*)() const;
    using TGetId = IScene::TCameraResult (IScene::*)(unsigned int) const;
    // The aliases above pick the overload, since the bare name of CreateCamera, DeleteCamera or
    // GetCamera would be ambiguous. This table starts at offset 0 with its first camera function.
    ExpectConsecutive({SlotOf(TCreateById(&IScene::CreateCamera)), SlotOf(TCreate(&IScene::CreateCamera)),
                       SlotOf(TDeleteHandle(&IScene::DeleteCamera)), SlotOf(TDeleteId(&IScene::DeleteCamera)),
                       SlotOf(TGetFirst(&IScene::GetCamera)), SlotOf(TGetId(&IScene::GetCamera)),
                       SlotOf(&IScene::GetCamerasList), SlotOf(&IScene::GetObjectList),
                       SlotOf(&IScene::GetSceneObjectWithId), SlotOf(&IScene::RemoveObject),
                       SlotOf(&IScene::SetCustomData), SlotOf(&IScene::GetCustomData)},
                      0, "IScene");
    ExpectConsecutive({SlotOf(&ISceneUpdateNotifier::SetUpdateScene), SlotOf(&ISceneUpdateNotifier::SetUpdateDataSet),
                       SlotOf(&ISceneUpdateNotifier::SetUpdateDataProvider),
                       SlotOf(&ISceneUpdateNotifier::SetRedrawScene), SlotOf(&ISceneUpdateNotifier::GetLastFrameTime),
                       SlotOf(&ISceneUpdateNotifier::NotifyObjectHasChanged),
                       SlotOf(&ISceneUpdateNotifier::ProjectLongLatToObjectSurface),
                       SlotOf(&ISceneUpdateNotifier::GetDepthTest), SlotOf(&ISceneUpdateNotifier::GetCameraById)},
                      0, "ISceneUpdateNotifier");
    // After the zoom level and the two destructor entries.
    const std::vector<long> core = {
        SlotOf(&ISceneCore::Update), SlotOf(&ISceneCore::Render), SlotOf(&ISceneCore::RenderLateObjects),
        SlotOf(&ISceneCore::RenderCamerasPositions), SlotOf(&ISceneCore::UpdateLabels),
        SlotOf(&ISceneCore::CalcIntersection), SlotOf(&ISceneCore::InitGraphics), SlotOf(&ISceneCore::InitStyle),
        SlotOf(&ISceneCore::IsObjectInScene), SlotOf(&ISceneCore::EraseOldVisibleObjects),
        SlotOf(&ISceneCore::GetCameraAt), SlotOf(&ISceneCore::GetSceneObjectCount),
        SlotOf(&ISceneCore::GetSceneObject), SlotOf(&ISceneCore::GetNearestSceneObject),
        SlotOf(&ISceneCore::UploadDataToGPU), SlotOf(&ISceneCore::InsertSceneElement),
        SlotOf(&ISceneCore::RemoveSceneElement), SlotOf(&ISceneCore::UpdateSceneElement),
        SlotOf(&ISceneCore::RemoveObjectElement), SlotOf(&ISceneCore::MoveElementInsideObject),
        SlotOf(&ISceneCore::RemoveCameraView), SlotOf(&ISceneCore::RenderLateSubObjects)};
    // Three slots come first, so with 8-byte pointers the list starts at 24. Its 22 entries end at
    // 192, and the scene's own entries below go on from there.
    ExpectConsecutive(core, 3 * long(sizeof(void*)), "ISceneCore");

    // The scene's own table goes on with the overriders of its other two bases, in this order.
    using TSceneCreateById = IScene::TCameraResult (CSceneNew::*)(unsigned int, const pz::Vec3<double>&,
                                                                 const pz::Quat<float>&, const char16_t*);
    using TSceneCreate = IScene::TCameraResult (CSceneNew::*)(const pz::Vec3<double>&, const pz::Quat<float>&,
                                                             const char16_t*);
    using TSceneDeleteHandle = int (CSceneNew::*)(pz::shared_ptr<ICamera>&);
    using TSceneDeleteId = int (CSceneNew::*)(unsigned int);
    using TSceneGetFirst = IScene::TCameraResult (CSceneNew::*)() const;
    using TSceneGetId = IScene::TCameraResult (CSceneNew::*)(unsigned int) const;
    // Starts one slot after the core's last entry, at 200 with 8-byte pointers. The order is not
    // that of the interfaces: the data provider comes before the data set here, and DeleteCamera
    // by id before the one by handle. Copying the order of either interface would therefore break
    // this table.
    ExpectConsecutive(
        {SlotOf(&CSceneNew::SetUpdateScene), SlotOf(&CSceneNew::SetUpdateDataProvider),
         SlotOf(&CSceneNew::SetUpdateDataSet), SlotOf(&CSceneNew::SetRedrawScene), SlotOf(&CSceneNew::GetLastFrameTime),
         SlotOf(&CSceneNew::GetCameraById), SlotOf(TSceneDeleteId(&CSceneNew::DeleteCamera)),
         SlotOf(TSceneDeleteHandle(&CSceneNew::DeleteCamera)), SlotOf(TSceneCreateById(&CSceneNew::CreateCamera)),
         SlotOf(TSceneCreate(&CSceneNew::CreateCamera)), SlotOf(TSceneGetFirst(&CSceneNew::GetCamera)),
         SlotOf(TSceneGetId(&CSceneNew::GetCamera)), SlotOf(&CSceneNew::GetCamerasList),
         SlotOf(&CSceneNew::GetSceneObjectWithId), SlotOf(&CSceneNew::RemoveObject), SlotOf(&CSceneNew::SetCustomData),
         SlotOf(&CSceneNew::GetCustomData), SlotOf(&CSceneNew::NotifyObjectHasChanged),
         SlotOf(&CSceneNew::ProjectLongLatToObjectSurface), SlotOf(&CSceneNew::GetDepthTest),
         SlotOf(&CSceneNew::GetObjectList)},
        core.back() + long(sizeof(void*)), "CSceneNew");

    // Bases in order: the core first (at the scene's own address), then the notifier, then the
    // API scene.
    CSceneNew* whole = scene.get();
    // Plain byte addresses, because comparing the typed pointers would convert them back to a
    // common base and hide the offsets that are being checked.
    const char* at = reinterpret_cast<const char*>(whole);
    const char* core0 = reinterpret_cast<const char*>(static_cast<ISceneCore*>(whole));
    const char* notifier = reinterpret_cast<const char*>(static_cast<ISceneUpdateNotifier*>(whole));
    const char* api = reinterpret_cast<const char*>(static_cast<IScene*>(whole));
    EXPECT_EQ(core0, at);
    EXPECT_LT(core0, notifier);
    EXPECT_LT(notifier, api);
}

} // namespace CSceneNew_test
} // namespace
