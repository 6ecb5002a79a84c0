// The GPU object manager over a recording back end: what it counts, when it releases GL objects,
// which binds reach the back end and when, and what a context reset does to its state.
#include <Renderer/RenderingListener.h>
#include <Renderer/TextureManager.h>
#include <support/CaptureLog.h>
#include <support/PlatformFixture.h>
#include <support/RecordingBackEnd.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace TextureManager_test {

using namespace renderer;
using Calls = std::vector<std::string>;
using Mgr = CGPUObjectManager;

// All-ones id that stands for "no object". AddObjectToMap answers it for a duplicate, an empty
// m_requested or m_bound slot holds it, and the active buffer and framebuffer getters return it
// when nothing is bound. Id 0 is therefore not the empty value on the manager's side.
constexpr uint32 kNone = 0xFFFFFFFF;

// Builds only the record; no GL object is made and nothing is registered until AddObjectToMap gets
// it. The type matters later, since each type has its own slot in a unit: a 2D texture lands in
// slot 0, a cube map in slot 1 and a 2D array in slot 2.
Mgr::TTexture Texture(uint32 id, uint64 size, IRenderer::TTextureType type = IRenderer::ETex_2D)
{
    Mgr::TTexture texture;
    texture.m_id = id;
    texture.m_size = size;
    texture.m_textureType = uint32(type);
    return texture;
}

// The index flag decides which setter accepts the buffer: SetActiveVertexBuffer refuses a record
// with the flag set, and SetActiveIndexBuffer one without it.
Mgr::TBufferObject Buffer(uint32 id, uint64 size, bool index = false)
{
    Mgr::TBufferObject buffer;
    buffer.m_id = id;
    buffer.m_size = size;
    buffer.m_isIndexBuffer = index ? 1 : 0;
    return buffer;
}

// Carries no size, so registering or releasing a framebuffer leaves the byte counts alone.
Mgr::TFramebuffer Framebuffer(uint32 id)
{
    Mgr::TFramebuffer framebuffer;
    framebuffer.m_id = id;
    return framebuffer;
}

// Gives each test a fresh manager with eight units, wired to a back end that writes every GL-side
// call down as text. Tests drive the manager, then compare the text that Take() hands over, or
// check that log is empty where no call may have been made.
class TextureManager : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first and its tear-down last, so the manager lives entirely within
        // the platform's lifetime.
        PlatformTest::SetUp();
        m_Mgr = new Mgr(&m_BackEnd);
        // As the back end's default environment leaves it.
        m_Mgr->SetTextureUnitsCount(8);
        m_Mgr->SetActiveTextureUnit(0);
    }
    void TearDown() override
    {
        // Goes before the base tear-down. m_BackEnd is a member of the fixture, so the pointer the
        // manager holds stays valid through this delete.
        delete m_Mgr;
        PlatformTest::TearDown();
    }

    // Registers a texture on the given unit and requests it there.
    void Request(uint32 unit, uint32 id, IRenderer::TTextureType type = IRenderer::ETex_2D)
    {
        // Registration has to come first, because SetActiveTexture looks the id up and records
        // nothing for an unknown one. The call leaves the given unit as the address for later
        // requests, and no bind reaches the back end until an update.
        m_Mgr->AddObjectToMap(Texture(id, 16, type));
        m_Mgr->SetActiveTextureUnit(unit);
        m_Mgr->SetActiveTexture(id);
    }

    // The start of a frame as the renderer drives it: pending releases, then every unit rebound.
    void FrameStart()
    {
        // Releasing first clears the released ids out of the unit slots. With the two calls
        // swapped, the forced update would still bind textures that are about to go.
        m_Mgr->DeleteRegisteredObjects();
        m_Mgr->UpdateAllTextureUnits(true);
    }

    qortest::RecordingBackEnd m_BackEnd;
    Mgr* m_Mgr = nullptr;
};

// Bytes are added for every record handed in, even one that is then refused as a duplicate, while
// a release subtracts only the size of the registered record.
TEST_F(TextureManager, RegistrationCountsBytesBeforeTheDuplicateTest)
{
    EXPECT_EQ(m_Mgr->AddObjectToMap(Texture(7, 100)), 7u);
    EXPECT_EQ(m_Mgr->AddObjectToMap(Buffer(8, 50)), 8u);
    EXPECT_EQ(m_Mgr->AddObjectToMap(Framebuffer(9)), 9u);
    // 100 for the texture plus 50 for the buffer; the framebuffer adds nothing.
    EXPECT_EQ(m_Mgr->GetCurMemoryUsed(), 150u);
    EXPECT_EQ(m_Mgr->GetMaxMemoryUsed(), 150u);

    qortest::ScopedCaptureLog log;
    // Ids are unique per kind. The second texture 7 is refused with the none id and a warning, but
    // its 30 bytes are counted: textures go from 100 to 130 and the total from 150 to 180.
    EXPECT_EQ(m_Mgr->AddObjectToMap(Texture(7, 30)), kNone);
    EXPECT_EQ(m_Mgr->AddObjectToMap(Framebuffer(9)), kNone);
    const auto lines = log.Matching("CGPUObjectManager::AddObjectToMap - id");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].text.find("> CGPUObjectManager::AddObjectToMap - id 7 already inserted, real id 7, object type 0"),
              std::string::npos)
        << lines[0].text;
    EXPECT_NE(lines[1].text.find("id 9 already inserted, real id 9, object type 2"), std::string::npos);
    EXPECT_EQ(lines[0].level, pz::Log::eWarning);
    // The duplicate's GL object lives on, so its bytes stay, and the peak follows them.
    EXPECT_EQ(m_Mgr->GetTextureMemoryUsed(), 130u);
    EXPECT_EQ(m_Mgr->GetMaxMemoryUsed(), 180u);
    // The first record is the registered one: releasing it takes its 100 bytes only.
    EXPECT_TRUE(m_Mgr->DeleteTexture(7));
    m_Mgr->DeleteRegisteredObjects();
    EXPECT_EQ(m_Mgr->GetTextureMemoryUsed(), 30u);
    EXPECT_EQ(m_BackEnd.Take(), (Calls{"ReleaseTexture(7)"}));
}

// When the registry cannot allocate its node, the caller still gets its id back and the bytes are
// counted, but there is no record, so a later delete request finds nothing and logs that.
TEST_F(TextureManager, RefusedMapNodeStillAnswersTheIdUnregistered)
{
    uint32 id = 0;
    {
        // The inner block confines the refusals to this one call; the log capture and the checks
        // below need a working heap.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(0));
        id = m_Mgr->AddObjectToMap(Texture(5, 64));
        EXPECT_GT(faults.Refused(), 0u);
    }
    EXPECT_EQ(id, 5u);
    EXPECT_EQ(m_Mgr->GetCurMemoryUsed(), 64u);
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(m_Mgr->DeleteTexture(5));
    EXPECT_EQ(log.Matching("AddObjectToDeletionList - id 5 not found").size(), 1u);
}

// A delete request moves the record from the registry to the deletion list, so a second request no
// longer finds it. GL release and byte count both wait for DeleteRegisteredObjects.
TEST_F(TextureManager, DeletedTwiceIsReleasedOnceAtTheNextFrameStart)
{
    m_Mgr->AddObjectToMap(Texture(4, 256));
    EXPECT_TRUE(m_Mgr->DeleteTexture(4));
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(m_Mgr->DeleteTexture(4));
    const auto lines = log.Matching("> CGPUObjectManager::AddObjectToDeletionList - id 4 not found");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, pz::Log::eWarning);
    // No GL call on request; the bytes count until the release.
    EXPECT_TRUE(m_BackEnd.log.empty());
    EXPECT_EQ(m_Mgr->GetCurMemoryUsed(), 256u);
    m_Mgr->DeleteRegisteredObjects();
    EXPECT_EQ(m_BackEnd.Take(), (Calls{"ReleaseTexture(4)"}));
    EXPECT_EQ(m_Mgr->GetCurMemoryUsed(), 0u);
    EXPECT_EQ(m_Mgr->GetMaxMemoryUsed(), 256u);
    // The first flush emptied the list, so another one has nothing to release.
    m_Mgr->DeleteRegisteredObjects();
    EXPECT_TRUE(m_BackEnd.log.empty());
}

// A deletion list that cannot grow must not lose the record: its GL object would never go.
TEST_F(TextureManager, RefusedDeletionListKeepsTheObjectRegistered)
{
    // Enough requests to outgrow whatever room the list already has. With one byte per texture,
    // the byte count equals the number of textures not yet released.
    constexpr uint32 kCount = 5000;
    for (uint32 id = 1; id <= kCount; ++id)
        m_Mgr->AddObjectToMap(Texture(id, 1));
    // The list grows node by node: requests succeed until one needs a node the heap refuses.
    uint32 refused = 0;
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(0));
        // Stops at the first refusal, so ids 1 to refused - 1 are queued and all higher ones are
        // untouched.
        for (uint32 id = 1; id <= kCount && refused == 0; ++id) {
            if (!m_Mgr->DeleteTexture(id))
                refused = id;
        }
    }
    // Fails both when nothing was refused (still 0) and when the very first request was, since the
    // test needs at least one queued texture before the refused one.
    ASSERT_GT(refused, 1u);
    // Works now that the heap does, which shows that the failed request left the record in the
    // registry.
    EXPECT_TRUE(m_Mgr->DeleteTexture(refused));
    m_Mgr->DeleteRegisteredObjects();
    const Calls calls = m_BackEnd.Take();
    // If id 129 was refused, 128 were queued before it and the retry adds one: 129 releases, the
    // last of them ReleaseTexture(129), with 5000 - 129 = 4871 bytes left.
    ASSERT_EQ(calls.size(), refused);
    EXPECT_EQ(calls.back(), "ReleaseTexture(" + std::to_string(refused) + ")");
    EXPECT_EQ(m_Mgr->GetCurMemoryUsed(), kCount - refused);
}

// The same for a whole clean-up: what the list cannot take stays registered with its bytes, and
// a later request or clean-up still reaches it.
TEST_F(TextureManager, RefusedDeletionListKeepsTheRestRegisteredOnCleanUp)
{
    constexpr uint32 kCount = 5000;
    for (uint32 id = 1; id <= kCount; ++id)
        m_Mgr->AddObjectToMap(Texture(id, 1));
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(0));
        m_Mgr->CleanAllObjects(true);
    }
    // The back end is told to clear exactly once, even though the list could not take every
    // record.
    EXPECT_EQ(m_BackEnd.Take(), (Calls{"ClearOpenGLObjects(1)"}));
    m_Mgr->DeleteRegisteredObjects();
    const Calls calls = m_BackEnd.Take();
    const uint32 moved = uint32(calls.size());
    // Both bounds matter: some records must have moved and some must have been refused, or the
    // checks below would prove nothing.
    ASSERT_GT(moved, 0u);
    ASSERT_LT(moved, kCount);
    for (uint32 i = 0; i < moved; ++i)
        ASSERT_EQ(calls[i], "ReleaseTexture(" + std::to_string(i + 1) + ")");
    EXPECT_EQ(m_Mgr->GetCurMemoryUsed(), kCount - moved);
    // Records move in ascending id order, so id moved is the last one released and moved + 1 the
    // first one still registered.
    EXPECT_FALSE(m_Mgr->DeleteTexture(moved));
    EXPECT_TRUE(m_Mgr->DeleteTexture(moved + 1));
    m_Mgr->CleanAllObjects(true);
    m_Mgr->DeleteRegisteredObjects();
    // One ClearOpenGLObjects call plus a release for each texture that was left. With 100 moved in
    // the first round, that is 1 + 4900; the texture requested singly just above is among the
    // 4900.
    EXPECT_EQ(m_BackEnd.Take().size(), 1 + kCount - moved);
    EXPECT_EQ(m_Mgr->GetCurMemoryUsed(), 0u);
}

// The requests mix the kinds on purpose. Release goes kind by kind, and within a kind by request
// order, not by id: texture 3 goes before 1, and buffer 5 before 2.
TEST_F(TextureManager, ReleasesTexturesThenBuffersThenFramebuffersInRequestOrder)
{
    m_Mgr->AddObjectToMap(Texture(3, 1));
    m_Mgr->AddObjectToMap(Texture(1, 1));
    m_Mgr->AddObjectToMap(Buffer(5, 1));
    m_Mgr->AddObjectToMap(Buffer(2, 1, true));
    m_Mgr->AddObjectToMap(Framebuffer(9));
    EXPECT_TRUE(m_Mgr->DeleteBufferObject(5));
    EXPECT_TRUE(m_Mgr->DeleteFramebuffer(9));
    EXPECT_TRUE(m_Mgr->DeleteTexture(3));
    EXPECT_TRUE(m_Mgr->DeleteBufferObject(2));
    EXPECT_TRUE(m_Mgr->DeleteTexture(1));
    // Each kind looks in its own registry only.
    EXPECT_FALSE(m_Mgr->DeleteFramebuffer(1));
    m_Mgr->DeleteRegisteredObjects();
    EXPECT_EQ(m_BackEnd.Take(), (Calls{"ReleaseTexture(3)", "ReleaseTexture(1)", "ReleaseVBO(5)", "ReleaseVBO(2)",
                                       "ReleaseFramebuffer(9)"}));
}

TEST_F(TextureManager, CleanAllObjectsQueuesEveryRecordInIdOrder)
{
    // Both rounds use the same manager and ids. That works only because the flush at the end of a
    // round leaves no record behind that would turn the next registration into a duplicate.
    for (bool deleteGLObjects : {true, false}) {
        SCOPED_TRACE(deleteGLObjects);
        m_Mgr->AddObjectToMap(Texture(30, 1));
        m_Mgr->AddObjectToMap(Texture(10, 1));
        m_Mgr->AddObjectToMap(Texture(20, 1));
        m_Mgr->AddObjectToMap(Buffer(6, 1));
        m_Mgr->AddObjectToMap(Buffer(4, 1));
        m_Mgr->AddObjectToMap(Framebuffer(2));
        // Already pending: stays ahead of the records moved later.
        m_Mgr->DeleteTexture(20);
        // The flag is only passed on to the back end; the records are queued for release with
        // either value.
        m_Mgr->CleanAllObjects(deleteGLObjects);
        EXPECT_EQ(m_BackEnd.Take(), (Calls{deleteGLObjects ? "ClearOpenGLObjects(1)" : "ClearOpenGLObjects(0)"}));
        // Texture 10 has already moved to the deletion list, so the registry no longer knows it.
        EXPECT_FALSE(m_Mgr->DeleteTexture(10));
        m_Mgr->DeleteRegisteredObjects();
        // Texture 20 was requested before the clean-up and stays first. The others follow by
        // ascending id, whatever order they were registered in: 10 and 30, then buffers 4 and 6.
        EXPECT_EQ(m_BackEnd.Take(), (Calls{"ReleaseTexture(20)", "ReleaseTexture(10)", "ReleaseTexture(30)",
                                           "ReleaseVBO(4)", "ReleaseVBO(6)", "ReleaseFramebuffer(2)"}));
        EXPECT_EQ(m_Mgr->GetCurMemoryUsed(), 0u);
    }
}

// A lost context takes the GL objects with it: the dropped records no longer count, the peak
// stays, and what is still registered keeps its bytes.
TEST_F(TextureManager, ClearDeletionListsForgetsWithoutGLAndUncountsTheDropped)
{
    m_Mgr->AddObjectToMap(Texture(1, 100));
    m_Mgr->AddObjectToMap(Texture(2, 40));
    m_Mgr->AddObjectToMap(Buffer(3, 60));
    m_Mgr->DeleteTexture(1);
    m_Mgr->DeleteBufferObject(3);
    // Drops the 100-byte texture and the 60-byte buffer without a back end call. Of the 200 bytes
    // at the peak, the 40 of texture 2 remain, since it was never queued.
    m_Mgr->ClearDeletionLists();
    EXPECT_TRUE(m_BackEnd.log.empty());
    EXPECT_EQ(m_Mgr->GetTextureMemoryUsed(), 40u);
    EXPECT_EQ(m_Mgr->GetBufferMemoryUsed(), 0u);
    EXPECT_EQ(m_Mgr->GetMaxMemoryUsed(), 200u);
    m_Mgr->DeleteRegisteredObjects();
    EXPECT_TRUE(m_BackEnd.log.empty());

    // A whole lost-context reset leaves nothing counted, however often it happens.
    for (int loss = 0; loss < 3; ++loss) {
        // Id 5 can be registered anew in each round because the round before has dropped its
        // record. Texture 2 from above goes in the first round, which is why the final count is 0
        // and not 40.
        m_Mgr->AddObjectToMap(Texture(5, 10));
        m_Mgr->NotifyObservers();
        // Has to come before ClearDeletionLists: it moves the registered records to the lists that
        // the next call then forgets. The other way round they would stay queued and counted.
        m_Mgr->CleanAllObjects(false);
        m_Mgr->ClearDeletionLists();
    }
    EXPECT_EQ(m_Mgr->GetCurMemoryUsed(), 0u);
}

// A released name must not be bound again: GL would make a new empty texture under it that
// nothing deletes.
TEST_F(TextureManager, ReleasedTextureIsNotBoundAgainAtTheNextFrameStart)
{
    // Covers a texture that was merely requested and one that an update has already bound, so both
    // the requested and the bound slot are put to the test.
    for (bool boundFirst : {false, true}) {
        SCOPED_TRACE(boundFirst);
        Request(1, 11);
        Request(1, 12, IRenderer::ETex_CubeMap);
        if (boundFirst)
            m_Mgr->UpdateAllTextureUnits(false);
        // Deleted while still requested on unit 1, which is the case that could bring the name
        // back at the next forced update.
        EXPECT_TRUE(m_Mgr->DeleteTexture(11));
        m_BackEnd.Take();
        FrameStart();
        const Calls calls = m_BackEnd.Take();
        EXPECT_EQ(calls.front(), "ReleaseTexture(11)");
        for (const std::string& call : calls)
            EXPECT_EQ(call.find("BindTexture(0,11)"), std::string::npos) << call;
        // Only the released texture's slot is emptied. The cube map on the same unit keeps its
        // request and is bound by the forced update.
        EXPECT_EQ(m_Mgr->GetTextureUnit(1)->m_requested[0], kNone);
        EXPECT_EQ(m_Mgr->GetTextureUnit(1)->m_requested[1], 12u);
        EXPECT_EQ(m_Mgr->GetTextureUnit(1)->m_bound[1], 12u);
        // Clears the cube map away as well, so the second round can register both ids without
        // hitting the duplicate test.
        m_Mgr->DeleteTexture(12);
        m_Mgr->DeleteRegisteredObjects();
    }
}

// Writes its own address to a shared list when told of a reset, then optionally changes the
// manager's listener set in the middle of the notification. The address goes in first, so even a
// listener that removes itself leaves a trace.
class Listener : public IRenderingListener {
public:
    Listener(Mgr* mgr, std::vector<const Listener*>* order) : m_Mgr(mgr), m_Order(order) {}
    void ContextReset() override
    {
        m_Order->push_back(this);
        if (unregisterSelf)
            m_Mgr->UnregisterObserver(this);
        if (unregisterOther)
            m_Mgr->UnregisterObserver(unregisterOther);
        if (registerOther)
            m_Mgr->RegisterObserver(registerOther);
    }

    // Null means no change to the set. The tests alter these fields between notifications.
    Listener* unregisterOther = nullptr;
    Listener* registerOther = nullptr;
    bool unregisterSelf = false;

private:
    // Both pointers are borrowed: the manager and the list must outlive the listener's
    // registration.
    Mgr* m_Mgr;
    std::vector<const Listener*>* m_Order;
};

// A reset tells each listener once, in address order, and empties the manager's view of what is
// bound without calling the back end. Two things survive it: the request address and the knowledge
// of which unit GL has selected.
TEST_F(TextureManager, NotifyObserversTellsEveryListenerAndForgetsEveryBinding)
{
    std::vector<const Listener*> order;
    // Elements of one array have ascending addresses, so the expected order can be written down.
    Listener listeners[3] = {{m_Mgr, &order}, {m_Mgr, &order}, {m_Mgr, &order}};
    // Registered out of pointer order, one of them twice.
    m_Mgr->RegisterObserver(&listeners[2]);
    m_Mgr->RegisterObserver(&listeners[0]);
    m_Mgr->RegisterObserver(&listeners[1]);
    m_Mgr->RegisterObserver(&listeners[0]);
    Request(0, 1);
    Request(2, 2, IRenderer::ETex_3D);
    // Goes from the highest unit down, so unit 0 is the last one GL is told to select. The checks
    // after the reset rely on that.
    m_Mgr->UpdateAllTextureUnits(false);
    m_Mgr->AddObjectToMap(Buffer(3, 8));
    m_Mgr->AddObjectToMap(Buffer(4, 8, true));
    m_Mgr->AddObjectToMap(Framebuffer(5));
    m_Mgr->SetActiveVertexBuffer(3);
    m_Mgr->SetActiveIndexBuffer(4);
    m_Mgr->SetActiveFramebuffer(5);
    // Deliberately different from GL's unit 0, so the two can be told apart after the reset.
    m_Mgr->SetActiveTextureUnit(1);
    m_BackEnd.Take();

    m_Mgr->NotifyObservers();
    // Index 0 appears once although it was registered twice.
    EXPECT_EQ(order, (std::vector<const Listener*>{&listeners[0], &listeners[1], &listeners[2]}));
    EXPECT_TRUE(m_BackEnd.log.empty());
    for (uint32 unit = 0; unit < 3; ++unit) {
        for (uint32 type = 0; type < 4; ++type) {
            EXPECT_EQ(m_Mgr->GetTextureUnit(unit)->m_requested[type], kNone);
            EXPECT_EQ(m_Mgr->GetTextureUnit(unit)->m_bound[type], kNone);
        }
    }
    EXPECT_EQ(m_Mgr->GetActiveVertexBuffer(), kNone);
    EXPECT_EQ(m_Mgr->GetActiveIndexBuffer(), kNone);
    EXPECT_EQ(m_Mgr->GetActiveFramebuffer(), kNone);
    EXPECT_EQ(m_Mgr->GetActiveTextureUnit(), 1u);
    // GL's unit is still the one last selected (0): updating it selects nothing.
    m_Mgr->UpdateTextureUnit(0);
    EXPECT_TRUE(m_BackEnd.log.empty());
    // The forced update binds no texture on every unit in use.
    m_Mgr->UpdateAllTextureUnits(true);
    const Calls calls = m_BackEnd.Take();
    // Units 0 to 2 still count as in use after the reset: three units with one selection and four
    // type binds each, 3 * (1 + 4) = 15.
    EXPECT_EQ(calls.size(), 15u);
    // rfind with position 0 matches only at the start of the text, so it serves as a prefix test.
    // Every call that is not a unit selection must bind none.
    for (const std::string& call : calls)
        EXPECT_TRUE(call.rfind("UpdateActiveTextureUnit", 0) == 0 || call.find(",none)") != std::string::npos) << call;
    // Binding the same buffer again reaches GL, since the reset forgot it.
    m_Mgr->SetActiveVertexBuffer(3);
    EXPECT_EQ(m_BackEnd.Take(), (Calls{"BindVBO(0,3)"}));
    // The listeners are locals and the manager lives until TearDown, so none may stay registered
    // past this point.
    m_Mgr->UnregisterObserver(&listeners[0]);
    m_Mgr->UnregisterObserver(&listeners[1]);
    m_Mgr->UnregisterObserver(&listeners[2]);
}

// The walk over the set must cope with removal of the current element, removal of one still ahead
// and insertion of one still ahead.
TEST_F(TextureManager, ListenersMayChangeTheSetFromInsideContextReset)
{
    std::vector<const Listener*> order;
    Listener l[4] = {{m_Mgr, &order}, {m_Mgr, &order}, {m_Mgr, &order}, {m_Mgr, &order}};
    // l[0] unregisters itself and l[1] before l[1] is told; l[2] registers l[3], which comes
    // after it and is told as well.
    l[0].unregisterSelf = true;
    l[0].unregisterOther = &l[1];
    l[2].registerOther = &l[3];
    for (int i = 0; i < 3; ++i)
        m_Mgr->RegisterObserver(&l[i]);
    m_Mgr->NotifyObservers();
    // l[1] was removed before its turn, and l[3] was added behind the walk's current position, so
    // the walk still reached it.
    EXPECT_EQ(order, (std::vector<const Listener*>{&l[0], &l[2], &l[3]}));

    order.clear();
    l[0].unregisterSelf = false;
    l[0].unregisterOther = nullptr;
    l[2].registerOther = nullptr;
    // l[0] had removed itself, so it has to be registered again. l[1] stays out and l[3] stays in
    // from the first pass, which gives the same order without any change during the walk.
    m_Mgr->RegisterObserver(&l[0]);
    m_Mgr->NotifyObservers();
    EXPECT_EQ(order, (std::vector<const Listener*>{&l[0], &l[2], &l[3]}));
    // Includes l[1], which is not registered at this point: unregistering an absent listener has
    // to be harmless.
    for (Listener& listener : l)
        m_Mgr->UnregisterObserver(&listener);
}

TEST_F(TextureManager, UnitTableResizesKeepingItsEntries)
{
    Request(1, 40);
    // Asking for the size the table already has leaves its entries in place.
    m_Mgr->SetTextureUnitsCount(8);
    EXPECT_EQ(m_Mgr->GetTextureUnit(1)->m_requested[0], 40u);
    m_Mgr->SetTextureUnitsCount(12);
    EXPECT_EQ(m_Mgr->GetTextureUnitsCount(), 12u);
    EXPECT_EQ(m_Mgr->GetTextureUnit(1)->m_requested[0], 40u);
    // Unit 11 is the last of the four new ones; new entries start with nothing requested and
    // nothing bound.
    for (uint32 type = 0; type < 4; ++type) {
        EXPECT_EQ(m_Mgr->GetTextureUnit(11)->m_requested[type], kNone);
        EXPECT_EQ(m_Mgr->GetTextureUnit(11)->m_bound[type], kNone);
    }
    // The count itself is the first index out of range and answers null.
    EXPECT_EQ(m_Mgr->GetTextureUnit(12), nullptr);
    m_Mgr->SetTextureUnitsCount(0);
    EXPECT_EQ(m_Mgr->GetTextureUnitsCount(), 0u);
    EXPECT_EQ(m_Mgr->GetTextureUnit(0), nullptr);

    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(0));
        // Growing from an empty table with no heap leaves the count at 0, not at the requested 8.
        m_Mgr->SetTextureUnitsCount(8);
    }
    EXPECT_EQ(m_Mgr->GetTextureUnitsCount(), 0u);
    // Without a table nothing is ever bound through it.
    m_Mgr->SetActiveTexture(40);
    // Without a table the lazy update reports no work, while the forced one answers true all the
    // same, though neither calls the back end.
    EXPECT_FALSE(m_Mgr->UpdateAllTextureUnits(false));
    EXPECT_TRUE(m_Mgr->UpdateAllTextureUnits(true));
    m_Mgr->UpdateTextureUnit(0);
    EXPECT_TRUE(m_BackEnd.log.empty());
    EXPECT_EQ(m_Mgr->GetActiveTexture(IRenderer::ETex_2D), kNone);
}

// A grow that cannot be had leaves no table at all, not the old one: a filled table is emptied.
TEST_F(TextureManager, RefusedGrowEmptiesAFilledTable)
{
    Request(1, 40);
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(0));
        m_Mgr->SetTextureUnitsCount(12);
        // Proves that the grow really met a refused allocation, so the empty table below is its
        // result.
        EXPECT_GT(faults.Refused(), 0u);
    }
    EXPECT_EQ(m_Mgr->GetTextureUnitsCount(), 0u);
    EXPECT_EQ(m_Mgr->GetTextureUnit(0), nullptr);
    EXPECT_TRUE(m_Mgr->UpdateAllTextureUnits(true));
    EXPECT_TRUE(m_BackEnd.log.empty());
}

TEST_F(TextureManager, SetActiveTextureOnlyRecords)
{
    qortest::ScopedCaptureLog log;
    // The none id is a valid request and is not looked up as a texture, so nothing is logged.
    m_Mgr->SetActiveTexture(kNone);
    EXPECT_TRUE(log.lines().empty());
    m_Mgr->SetActiveTexture(77);
    const auto lines = log.Matching("> CGPUObjectManager::SetActiveTexture failed to find 77 texture!");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, pz::Log::eError);
    // The failed lookup recorded nothing, so requested and bound still agree.
    EXPECT_TRUE(m_Mgr->AllTextureUnitsUpdated());

    Request(1, 9);
    EXPECT_EQ(m_Mgr->GetActiveTexture(IRenderer::ETex_2D), 9u);
    EXPECT_TRUE(m_BackEnd.log.empty());
    EXPECT_FALSE(m_Mgr->AllTextureUnitsUpdated());
    // Repeating a request does not count as binding it; the unit stays out of date until an
    // update.
    m_Mgr->SetActiveTexture(9);
    EXPECT_FALSE(m_Mgr->AllTextureUnitsUpdated());
    m_Mgr->UpdateTextureUnit(1);
    EXPECT_TRUE(m_Mgr->AllTextureUnitsUpdated());
    // GL had another unit selected, so the selection must go out ahead of the bind, or the texture
    // would land on the wrong unit.
    EXPECT_EQ(m_BackEnd.Take(), (Calls{"UpdateActiveTextureUnit(1)", "BindTexture(0,9)"}));
    // Nothing differs now.
    m_Mgr->UpdateTextureUnit(1);
    m_Mgr->UpdateTextureUnit(1, IRenderer::ETex_2D);
    EXPECT_TRUE(m_BackEnd.log.empty());

    // Also only a request, this time for none on the active unit. The bind follows at the update,
    // without a selection because GL is still on unit 1.
    m_Mgr->ResetActiveTexture(IRenderer::ETex_2D);
    EXPECT_FALSE(m_Mgr->AllTextureUnitsUpdated());
    m_Mgr->UpdateTextureUnit(1, IRenderer::ETex_2D);
    EXPECT_EQ(m_BackEnd.Take(), (Calls{"BindTexture(0,none)"}));
}

// The back end updates one type before it writes into a texture: the unit's other types wait.
TEST_F(TextureManager, UpdateOfOneTypeBindsOnlyThatType)
{
    Request(1, 21);
    Request(1, 22, IRenderer::ETex_CubeMap);
    m_Mgr->UpdateTextureUnit(1, IRenderer::ETex_2D);
    EXPECT_EQ(m_BackEnd.Take(), (Calls{"UpdateActiveTextureUnit(1)", "BindTexture(0,21)"}));
    EXPECT_FALSE(m_Mgr->AllTextureUnitsUpdated());
    m_Mgr->UpdateTextureUnit(1, IRenderer::ETex_CubeMap);
    // The first update left GL on unit 1, so only the bind is sent; slot 1 is the cube map's.
    EXPECT_EQ(m_BackEnd.Take(), (Calls{"BindTexture(1,22)"}));
    EXPECT_TRUE(m_Mgr->AllTextureUnitsUpdated());
}

TEST_F(TextureManager, ForcedUpdateRebindsEveryUnitInUseFromTheTop)
{
    Request(0, 1);
    // Leaves a gap at unit 1. The forced update covers everything up to the highest unit used, so
    // the gap is rebound too, but units 3 to 7 are not.
    Request(2, 2);
    m_Mgr->UpdateAllTextureUnits(false);
    m_BackEnd.Take();
    EXPECT_TRUE(m_Mgr->UpdateAllTextureUnits(true));
    Calls expected;
    // Testing before the decrement makes the body see 2, 1, 0 and ends the loop without an
    // unsigned wrap; the type loop below does the same with 3 to 0.
    for (uint32 unit = 3; unit-- > 0;) {
        expected.push_back("UpdateActiveTextureUnit(" + std::to_string(unit) + ")");
        for (uint32 type = 4; type-- > 0;) {
            // Only slot 0 of units 0 and 2 holds a texture, ids 1 and 2; the other ten binds are
            // for none.
            const bool has = type == 0 && unit != 1;
            expected.push_back("BindTexture(" + std::to_string(type) + "," +
                               (has ? std::to_string(unit == 0 ? 1 : 2) : std::string("none")) + ")");
        }
    }
    EXPECT_EQ(m_BackEnd.Take(), expected);
    // Request(2, 2) had left the request address on unit 2. A forced update moves it to 0, unlike
    // the lazy one.
    EXPECT_EQ(m_Mgr->GetActiveTextureUnit(), 0u);
    // GL's unit is 0 as well: an update of unit 0 selects nothing.
    Request(0, 3);
    m_Mgr->UpdateTextureUnit(0);
    EXPECT_EQ(m_BackEnd.Take(), (Calls{"BindTexture(0,3)"}));
}

TEST_F(TextureManager, LazyUpdateBindsOnlyDifferences)
{
    // The return value tells whether anything was bound; a fresh table has no differences.
    EXPECT_FALSE(m_Mgr->UpdateAllTextureUnits(false));
    Request(3, 5, IRenderer::ETex_2DArray);
    Request(1, 6);
    m_Mgr->SetActiveTextureUnit(0);
    m_BackEnd.Take();
    EXPECT_TRUE(m_Mgr->UpdateAllTextureUnits(false));
    // Highest unit first. Units 2 and 0 have no difference, so they are not even selected.
    EXPECT_EQ(m_BackEnd.Take(),
              (Calls{"UpdateActiveTextureUnit(3)", "BindTexture(2,5)", "UpdateActiveTextureUnit(1)", "BindTexture(0,6)"}));
    // The request address stays where it was.
    EXPECT_EQ(m_Mgr->GetActiveTextureUnit(), 0u);
    EXPECT_FALSE(m_Mgr->UpdateAllTextureUnits(false));
    EXPECT_TRUE(m_BackEnd.log.empty());
    // A change on the unit GL has active binds without a selection.
    Request(1, 7);
    EXPECT_TRUE(m_Mgr->UpdateAllTextureUnits(false));
    EXPECT_EQ(m_BackEnd.Take(), (Calls{"BindTexture(0,7)"}));
}

TEST_F(TextureManager, VertexAndIndexBuffersBindOnlyTheirKind)
{
    m_Mgr->AddObjectToMap(Buffer(1, 8));
    m_Mgr->AddObjectToMap(Buffer(2, 8, true));
    qortest::ScopedCaptureLog log;
    // Id 2 exists but is an index buffer; the vertex setter treats it like the unknown id 50, with
    // an error line and no bind.
    m_Mgr->SetActiveVertexBuffer(2);
    m_Mgr->SetActiveVertexBuffer(50);
    m_Mgr->SetActiveIndexBuffer(1);
    EXPECT_TRUE(m_BackEnd.log.empty());
    EXPECT_EQ(log.Matching("> CGPUObjectManager::SetActiveVertexBuffer failed to find 2 vertex buffer!").size(), 1u);
    EXPECT_EQ(log.Matching("> CGPUObjectManager::SetActiveVertexBuffer failed to find 50 vertex buffer!").size(), 1u);
    EXPECT_EQ(log.Matching("> CGPUObjectManager::SetActiveIndexBuffer failed to find 1 index buffer!").size(), 1u);
    EXPECT_EQ(m_Mgr->GetActiveVertexBuffer(), kNone);

    m_Mgr->SetActiveVertexBuffer(1);
    m_Mgr->SetActiveVertexBuffer(1);
    m_Mgr->SetActiveIndexBuffer(2);
    m_Mgr->SetActiveIndexBuffer(2);
    // Four calls but two binds, since the repeats are skipped. The first number is the kind, 0 for
    // vertex and 1 for index.
    EXPECT_EQ(m_BackEnd.Take(), (Calls{"BindVBO(0,1)", "BindVBO(1,2)"}));
    EXPECT_EQ(m_Mgr->GetActiveVertexBuffer(), 1u);
    EXPECT_EQ(m_Mgr->GetActiveIndexBuffer(), 2u);
    // The resets always reach GL.
    for (int i = 0; i < 2; ++i) {
        // Unlike the setters, the second round is not skipped although nothing is bound any more.
        // The back end gets id 0, while the manager's getters answer the none id.
        m_Mgr->ResetActiveVertexBuffer();
        m_Mgr->ResetActiveIndexBuffer();
    }
    EXPECT_EQ(m_BackEnd.Take(), (Calls{"BindVBO(0,0)", "BindVBO(1,0)", "BindVBO(0,0)", "BindVBO(1,0)"}));
    EXPECT_EQ(m_Mgr->GetActiveVertexBuffer(), kNone);
    EXPECT_EQ(m_Mgr->GetActiveIndexBuffer(), kNone);
}

TEST_F(TextureManager, UpdateBufferWritesWhatFits)
{
    m_Mgr->AddObjectToMap(Buffer(1, 120));
    m_Mgr->AddObjectToMap(Buffer(2, 120, true));
    // Larger than the biggest size asked for below, 50, so no write can read past the source.
    const char data[64] = {};
    struct Case {
        uint32 id, offset, size;
        Calls expected;
    };
    // The size is cut to what lies between the offset and the buffer's 120 bytes: offset 100 with
    // 50 asked leaves 20, offset 119 with 5 leaves 1. An offset of 120 or beyond leaves nothing,
    // and then the back end is not called at all.
    const Case cases[] = {
        {1, 100, 50, {"UpdateVBO(1,0,100,20)"}},
        {1, 0, 50, {"UpdateVBO(1,0,0,50)"}},
        {2, 119, 5, {"UpdateVBO(2,1,119,1)"}},
        {1, 120, 50, {}},
        {1, 4000, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        m_Mgr->UpdateBuffer(c.id, data, c.offset, c.size);
        EXPECT_EQ(m_BackEnd.Take(), c.expected);
    }
    qortest::ScopedCaptureLog log;
    m_Mgr->UpdateBuffer(3, data, 0, 4);
    EXPECT_TRUE(m_BackEnd.log.empty());
    const auto lines = log.Matching("> CGPUObjectManager::UpdateBuffer failed to find 3 buffer!");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, pz::Log::eError);
    // Writing into a buffer does not make it the active one.
    EXPECT_EQ(m_Mgr->GetActiveVertexBuffer(), kNone);
}

TEST_F(TextureManager, FramebufferBindsAreSkippedWhenUnchanged)
{
    m_Mgr->AddObjectToMap(Framebuffer(6));
    // A new manager already counts as having the default framebuffer, so this first call is
    // skipped.
    m_Mgr->SetDefaultFramebuffer();
    EXPECT_TRUE(m_BackEnd.log.empty());
    m_Mgr->SetActiveFramebuffer(6);
    m_Mgr->SetActiveFramebuffer(6);
    m_Mgr->SetDefaultFramebuffer();
    m_Mgr->SetDefaultFramebuffer();
    m_Mgr->SetActiveFramebuffer(6);
    m_Mgr->SetActiveFramebuffer(kNone);
    m_Mgr->SetActiveFramebuffer(kNone);
    // Seven calls, four binds. Passing the none id has the same effect as SetDefaultFramebuffer
    // and is skipped likewise when repeated.
    EXPECT_EQ(m_BackEnd.Take(),
              (Calls{"BindFramebuffer(6)", "BindFramebuffer(none)", "BindFramebuffer(6)", "BindFramebuffer(none)"}));

    m_Mgr->SetActiveFramebuffer(6);
    m_BackEnd.Take();
    qortest::ScopedCaptureLog log;
    m_Mgr->SetActiveFramebuffer(8);
    EXPECT_TRUE(m_BackEnd.log.empty());
    // A failed lookup leaves the previous framebuffer active instead of falling back to the
    // default.
    EXPECT_EQ(m_Mgr->GetActiveFramebuffer(), 6u);
    const auto lines = log.Matching("> CGPUObjectManager::SetActiveFramebuffer failed to find 8 framebuffer!");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, pz::Log::eError);
}

TEST_F(TextureManager, PrintPeakMemoryUseLogsThePeakAndTheCurrentCounts)
{
    // More than 32 bits can hold (4294967295), so a counter or a log format of that width would
    // print a wrong peak.
    m_Mgr->AddObjectToMap(Texture(1, 5000000000ull));
    m_Mgr->AddObjectToMap(Buffer(2, 300));
    m_Mgr->DeleteTexture(1);
    m_Mgr->DeleteRegisteredObjects();
    qortest::ScopedCaptureLog log;
    m_Mgr->PrintPeakMemoryUse();
    // The peak is that of both kinds together, 5000000000 + 300, and survives the release of the
    // texture. The figures in brackets are current ones, hence 0 for textures.
    const auto lines = log.Matching("> GPU memory peak: 5000000300 bytes (textures: 0 bytes) (buffers: 300 bytes)");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, pz::Log::eInfo);
    EXPECT_NE(lines[0].text.find("CGPUObjectManager::PrintPeakMemoryUse> GPU"), std::string::npos) << lines[0].text;
}

} // namespace TextureManager_test
} // namespace
