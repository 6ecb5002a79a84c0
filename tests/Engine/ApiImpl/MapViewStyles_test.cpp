// The map view's style setters over a scene view that records the loads, a host context that
// records makeCurrent and doneCurrent, and a content store that knows one style.
#include "support/CaptureLog.h"
#include "support/MapViewFixture.h"
#include <API/Canvas.h>
#include <Engine/ApiImpl/ContentStoreImpl.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/DebugImpl.h>
#include <Platform/IO/MemStream.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/SDK/SDKInternal.h>
#include <Sphere/SceneView.h>
#include <StyleWriter/StyleWriter.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {
namespace MapViewStyles_test {

using Strings = std::vector<std::string>;

// The length counts UTF-16 units, not characters. The arguments 0 and -1 ask for the whole text.
std::string Utf8(const char16_t* text, int length)
{
    return qorImpl::CString(text, length).ConvertToString(0, -1);
}

// Loads nothing: answers the test's code and id, and records what it was given.
class StyleSceneView : public SceneView {
public:
    explicit StyleSceneView(Strings* journal)
        : SceneView(9, 0, 0, 800, 600, nullptr, nullptr, nullptr, 96, 1.0, nullptr, false), m_journal(journal)
    {
    }
    // The id is written even when the answer is a failure, so a test can tell whether the view
    // acts on the code or on the id. The caller may pass null for the id.
    int SetStyleFromProtoFile(const char16_t* path, bool, unsigned long* styleId) override
    {
        const std::u16string p(path);
        m_journal->push_back("load file " + Utf8(p.c_str(), int(p.size())));
        if (styleId)
            *styleId = reportedId;
        return answer;
    }
    int SetStyleFromProtoBuffer(const unsigned char* data, int length, unsigned long* styleId) override
    {
        // The size is part of the entry, and " none" is added when the pointer is null or the
        // length is 0. Nine real bytes read "load bytes 9", while an empty load reads "load bytes
        // 0 none".
        m_journal->push_back("load bytes " + std::to_string(length) + (data && length ? "" : " none"));
        if (styleId)
            *styleId = reportedId;
        return answer;
    }
    // Returned by both loaders: 0 accepts the style, and the tests use -1 to reject it.
    int answer = 0;
    unsigned long reportedId = 77;

private:
    Strings* m_journal;
};

// Runs the real setters; records the style's begin (traffic value 1 cleared), end (buildings
// applied again) and the notice.
class StyleMapView : public qortest::StyledMapView {
public:
    StyleMapView(qor::Listener<qor::IMapViewListener> listener, Strings* journal)
        : qortest::StyledMapView(std::move(listener)), m_journal(journal)
    {
    }
    int SetMapStyleByPath(const qorImpl::CString& path, bool animated) override
    {
        // The qualified call goes straight to CMapView, past any override in StyledMapView, so
        // that the real setter is what runs.
        return qorImpl::CMapView::SetMapStyleByPath(path, animated);
    }
    void SetTrafficLayerVisibility(unsigned int bits, bool on) override
    {
        // Only switching off the value 1 counts as the start of a style change. Other traffic
        // calls pass through without an entry, so they cannot disturb the expected order.
        if (bits == 1 && !on)
            m_journal->push_back("begin");
        qorImpl::CMapView::SetTrafficLayerVisibility(bits, on);
    }
    void SetBuildingsVisibility(qor::EBuildingsVisibility visibility) override
    {
        // The entry is written before the real call, so anything that call journals comes after
        // "end".
        m_journal->push_back("end");
        qorImpl::CMapView::SetBuildingsVisibility(visibility);
    }
    void MapStyleChanged(const long& id, const qor::String& path) override
    {
        // Written before CMapView's version runs, so the entry is there whether or not a listener
        // hears the notice.
        m_journal->push_back("changed " + std::to_string(id) + " " + Utf8(path->GetData(), path->GetLength()));
        qorImpl::CMapView::MapStyleChanged(id, path);
    }
    // Sets the render state as if a frame had been begun, without rendering one. The tests use it
    // to get a transition view from an animated change.
    void SetFrameDrawn(bool drawn) { GetRenderState()->m_frameBegun = drawn ? 1 : 0; }

private:
    Strings* m_journal;
};

// Journals the context calls in their order with the view's.
class JournalHost : public qortest::RecordingGLHost {
public:
    explicit JournalHost(Strings* journal) : m_journal(journal) {}
    // The comma operator adds the entry first and then answers true, so the view takes the context
    // as current.
    bool makeCurrent() override { return m_journal->push_back("make current"), true; }
    bool doneCurrent() override { return m_journal->push_back("done current"), true; }

private:
    Strings* m_journal;
};

// Hears the style notices the view delivers.
class StyleListener : public qortest::RecordingMapViewListener {
public:
    void onMapStyleChanged(const long& id, const qor::String& path) override
    {
        styles.push_back(std::to_string(id) + " " + Utf8(path->GetData(), path->GetLength()));
    }
    Strings styles;
};

// Id 5 leads to the path set by the fixture, and other ids get an empty string, which
// SetMapStyleById turns into -11. The default path is only a name; the JSON tests look for it in
// the notice and do not load it as a file.
class OneStyleStore : public qorImpl::CContentStore {
public:
    qorImpl::CString GetContentStylePathById(long id) const override
    {
        return id == 5 ? qorImpl::CString(path) : qorImpl::CString();
    }
    qorImpl::CString GetDefContentStylePath() const override { return qorImpl::CString(u"default.style", 13); }
    qorImpl::CString path;
};

// Writes the style bytes it is given and keeps the completion for the test to call.
class HeldConversion : public qorImpl::CDebug {
public:
    // The result is written at once, but the completion is only kept, so a test decides when the
    // conversion ends and with what code. The returned answer is separate from that code: it tells
    // whether the conversion could be started.
    int ConvertStyleJsonToProto(const pz::BinMem& json, pz::Stream& out, pz::function<void, int> done) override
    {
        // The input is copied, as the caller's buffer need not outlive the call. An empty input
        // afterwards means that no conversion was asked for.
        input.assign(reinterpret_cast<const char*>(json.GetBuffer()), size_t(json.GetSize()));
        out.Write(output.data(), static_cast<unsigned long>(output.size()));
        completion = done;
        return answer;
    }
    std::string input;
    // Nine bytes long, which is why the JSON tests expect "load bytes 9".
    std::string output = "converted";
    pz::function<void, int> completion;
    int answer = 0;
};

// A style in the real format, made from the same description at each call. Tests call it again to
// learn the expected size, so two calls have to give the same length.
std::string StyleBytes()
{
    std::string bytes, error;
    EXPECT_TRUE(stylewriter::WriteStyle(stylewriter::GenerateStyleDescription(1), bytes, error)) << error;
    return bytes;
}

class MapViewStyles : public qortest::MapViewTest {
protected:
    void SetUp() override
    {
        qortest::MapViewTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        // Replaces the view made by the base fixture, so the base SetUp has to come first. The
        // view gets pointers to the listener and the journal, both members of this fixture.
        m_view.reset(new StyleMapView(qor::Listener<qor::IMapViewListener>(&m_styleListener), &m_journal));
        ASSERT_TRUE(m_view->Init());
        m_stylePath = m_dir.filePath("day.style");
        // The file is a local, so it is flushed and closed when SetUp returns, before a test loads
        // it.
        QFile file(m_stylePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const std::string bytes = StyleBytes();
        file.write(bytes.data(), qint64(bytes.size()));
        // The collection takes ownership below. m_store remains a plain pointer that is valid
        // until TearDown resets the content store.
        m_store = new OneStyleStore;
        m_store->path.Assign(Path(m_stylePath));
        sdk_internal::TCollection::Get()->m_pContentStore.reset(m_store);
        // Queued work needs the view's API handle.
        m_handle = std::make_shared<qor::MapView>(m_view.get(), qor::AdoptTag{});
        m_view->SetApiHandle(m_handle);
    }
    void TearDown() override
    {
        // The store and the SDK's current view are cleared while the view still exists. Only then
        // does the base fixture take the rest down.
        sdk_internal::TCollection::Get()->m_pContentStore.reset();
        qorImpl::SDK::SetCurrentMapView(nullptr, false);
        m_handle.reset();
        qortest::MapViewTest::TearDown();
    }
    // The cast holds because SetUp put a StyleMapView into m_view.
    StyleMapView& View() { return static_cast<StyleMapView&>(*m_view); }
    static qorImpl::CString Path(const QString& path)
    {
        // QString also stores UTF-16, so only the pointer type changes, and size() already counts
        // the units that CString expects.
        return qorImpl::CString(reinterpret_cast<const char16_t*>(path.utf16()), path.size());
    }
    std::string StylePath() const
    {
        const qor::IString& p = m_view->GetMapStylePath();
        return Utf8(p.GetData(), p.GetLength());
    }
    // Attached on a host that draws at once, with the recording scene view in place.
    StyleSceneView& AttachRecorded()
    {
        // The attachment runs with the real scene view, which is then swapped for the recording
        // one. Clearing the journal last leaves out what attaching wrote. The returned reference
        // stays good as long as the view holds the recorder.
        qorImpl::CScreen* screen = MakeScreen(m_journalHost);
        EXPECT_EQ(m_view->AttachRenderingArea(*screen, *m_camera, {0, 0, 1, 1}), 0);
        auto scripted = pz::make_shared<StyleSceneView>(&m_journal);
        m_realSceneView = m_view->Swap(scripted);
        m_journal.clear();
        return *scripted;
    }

    StyleListener m_styleListener;
    // The tests reset this to play a view whose user has let it go. Queued work and late
    // completions must then do nothing, although m_view itself still exists.
    std::shared_ptr<qor::MapView> m_handle;
    QTemporaryDir m_dir;
    QString m_stylePath;
    OneStyleStore* m_store = nullptr;
    Strings m_journal;
    JournalHost m_journalHost{&m_journal};
};

TEST_F(MapViewStyles, PathLoadRunsInOrderAndNotifiesTheReportedId)
{
    AttachRecorded();
    EXPECT_EQ(m_view->SetMapStyleByPath(Path(m_stylePath), true), 0);
    // The context is current from before the start of the change until after its end, and it is
    // released before the listener is told. The id 77 comes from the scene view, not from the
    // path.
    const Strings expected = {"make current", "begin", "load file " + m_stylePath.toStdString(), "end",
                              "done current", "changed 77 " + m_stylePath.toStdString()};
    EXPECT_EQ(m_journal, expected);
    EXPECT_EQ(m_styleListener.styles, Strings{"77 " + m_stylePath.toStdString()});
    EXPECT_EQ(m_view->GetMapStyleId(), 77);
    EXPECT_EQ(StylePath(), m_stylePath.toStdString());
    // No frame was drawn yet: no transition view.
    EXPECT_EQ(m_view->GetRenderState()->m_transitionViewId, 0);
}

TEST_F(MapViewStyles, ContentIdGoesByItsPathAndAnUnknownIdAnswers11)
{
    AttachRecorded();
    // An unknown id is turned down before the context is made current, so the journal stays empty.
    EXPECT_EQ(m_view->SetMapStyleById(6, false), -11);
    EXPECT_TRUE(m_journal.empty());
    EXPECT_EQ(m_view->SetMapStyleById(5, false), 0);
    EXPECT_EQ(m_journal.back(), "changed 77 " + m_stylePath.toStdString());
}

TEST_F(MapViewStyles, MissingFileAnswers11AndKeepsPathAndIdWithoutTouchingTheFolder)
{
    AttachRecorded();
    // A first successful load gives the view a path and an id that the failing call could lose.
    ASSERT_EQ(m_view->SetMapStyleByPath(Path(m_stylePath), false), 0);
    m_journal.clear();
    const QString missing = m_dir.filePath("missing.style");
    // A file made and deleted again leaves no entry but moves the folder's time.
    const QByteArray folder = QFile::encodeName(m_dir.path());
    // Both times are set to 1000 seconds after the epoch. Creating or deleting an entry would move
    // the folder's modification time to the present, so a remaining 1000 proves that the check
    // only looked.
    const utimbuf old{1000, 1000};
    ASSERT_EQ(::utime(folder.constData(), &old), 0);
    EXPECT_EQ(m_view->SetMapStyleByPath(Path(missing), false), -11);
    struct stat after {};
    ASSERT_EQ(::stat(folder.constData(), &after), 0);
    EXPECT_EQ(after.st_mtime, 1000);
    EXPECT_TRUE(m_journal.empty());
    EXPECT_EQ(StylePath(), m_stylePath.toStdString());
    EXPECT_EQ(m_view->GetMapStyleId(), 77);
    // The probe neither made the file nor left anything behind.
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"day.style"});
}

TEST_F(MapViewStyles, RejectedStyleDeletesTheTransitionAndReleasesTheContext)
{
    struct Case {
        const char* name;
        bool bytes;
        const char* pathAfter;
    };
    // Both setters answer -11 for a rejected style but leave different paths: empty after a load
    // by path, "__External__" after a load of bytes.
    for (const Case& c : {Case{"path", false, ""}, Case{"bytes", true, "__External__"}}) {
        SCOPED_TRACE(c.name);
        m_journal.clear();
        // Only the first round attaches. The second finds m_realSceneView set and goes on with the
        // same recorder.
        if (!m_realSceneView)
            AttachRecorded();
        auto* scripted = static_cast<StyleSceneView*>(View().View());
        scripted->answer = -1;
        // Without a drawn frame there would be no transition view at all, and the 0 checked below
        // would prove nothing.
        View().SetFrameDrawn(true);
        const std::string bytes = StyleBytes();
        qorImpl::CDataBuffer buffer(bytes.data(), bytes.size());
        const int answer = c.bytes ? m_view->SetMapStyle(buffer, true) : m_view->SetMapStyleByPath(Path(m_stylePath), true);
        EXPECT_EQ(answer, -11);
        EXPECT_EQ(StylePath(), c.pathAfter);
        EXPECT_EQ(m_view->GetRenderState()->m_transitionViewId, 0);
        ASSERT_FALSE(m_journal.empty());
        // The context must be given back on the failing way out too. Being the last entry, it also
        // shows that no notice followed.
        EXPECT_EQ(m_journal.back(), "done current");
        // Buildings are not applied again after a rejected load, so the change has a "begin"
        // without an "end".
        EXPECT_EQ(std::count(m_journal.begin(), m_journal.end(), "end"), 0);
        scripted->answer = 0;
    }
}

TEST_F(MapViewStyles, AnimatedChangeAfterAFrameKeepsATransitionView)
{
    AttachRecorded();
    View().SetFrameDrawn(true);
    EXPECT_EQ(m_view->SetMapStyleByPath(Path(m_stylePath), true), 0);
    // The first change is animated and leaves a transition view behind. The second is not, and it
    // removes that view instead of keeping the old one.
    EXPECT_NE(m_view->GetRenderState()->m_transitionViewId, 0);
    EXPECT_EQ(m_view->SetMapStyleByPath(Path(m_stylePath), false), 0);
    EXPECT_EQ(m_view->GetRenderState()->m_transitionViewId, 0);
}

TEST_F(MapViewStyles, BytesLoadAsExternalAndNotify)
{
    AttachRecorded();
    const std::string bytes = StyleBytes();
    qorImpl::CDataBuffer buffer(bytes.data(), bytes.size());
    EXPECT_EQ(m_view->SetMapStyle(buffer, false), 0);
    // Same order as a load by path, but the notice carries a fixed name, as bytes have no path of
    // their own.
    const Strings expected = {"make current", "begin", "load bytes " + std::to_string(bytes.size()), "end",
                              "done current", "changed 77 __External__"};
    EXPECT_EQ(m_journal, expected);
    EXPECT_EQ(StylePath(), "__External__");
}

TEST_F(MapViewStyles, ContextThatMustWaitQueuesCopiesAndOnlyThePathAsksForAFrame)
{
    StyleSceneView& scripted = AttachRecorded();
    (void)scripted;
    // From here on the context is not ready at once, so the setters can only queue their work on
    // the screen.
    m_journalHost.delayed = true;
    const int framesBefore = m_journalHost.needsRenderCalls;
    EXPECT_EQ(m_view->SetMapStyleByPath(Path(m_stylePath), false), 0);
    // The new path can be read at once, although the load itself is still waiting.
    EXPECT_EQ(StylePath(), m_stylePath.toStdString());
    EXPECT_GT(m_journalHost.needsRenderCalls, framesBefore);
    const int afterPath = m_journalHost.needsRenderCalls;
    {
        const std::string bytes = StyleBytes();
        qorImpl::CDataBuffer buffer(bytes.data(), bytes.size());
        EXPECT_EQ(m_view->SetMapStyle(buffer, false), 0);
    } // the buffer goes: the queued call holds its own copy
    // Queuing the bytes does not ask for a frame, unlike the path above. They run with the next
    // frame that comes for another reason.
    EXPECT_EQ(m_journalHost.needsRenderCalls, afterPath);
    EXPECT_TRUE(m_journal.empty());
    EXPECT_TRUE(m_view->GetScreen()->HasRenderThreadWork());
    // The frame runs both on this, now the render thread.
    m_view->GetScreen()->Render();
    const std::string bytesLoad = "load bytes " + std::to_string(StyleBytes().size());
    EXPECT_EQ(std::count(m_journal.begin(), m_journal.end(), "load file " + m_stylePath.toStdString()), 1);
    EXPECT_EQ(std::count(m_journal.begin(), m_journal.end(), bytesLoad), 1);
    // The calls run in the order they were queued, so the bytes set last decide the final path.
    EXPECT_EQ(StylePath(), "__External__");
}

TEST_F(MapViewStyles, OnlyAPostponedBufferIsCopiedAndOneThatCannotBeAnswers14)
{
    AttachRecorded();
    const std::string bytes = StyleBytes();
    const qorImpl::CDataBuffer buffer(bytes.data(), bytes.size());
    struct Case {
        const char* name;
        bool delayed;
        int answer;
        bool loaded;
    };
    // With the context ready, the bytes are loaded straight from the caller's buffer, and the
    // refused heap block does not matter. When postponed, the call needs its own copy; as that
    // cannot be made, it answers -14 and must leave nothing queued.
    for (const Case& c : {Case{"now", false, 0, true}, Case{"postponed", true, -14, false}}) {
        SCOPED_TRACE(c.name);
        m_journal.clear();
        m_journalHost.delayed = c.delayed;
        {
            // No block as large as the style can be had.
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(static_cast<unsigned long>(bytes.size())));
            EXPECT_EQ(m_view->SetMapStyle(buffer, false), c.answer);
        }
        EXPECT_FALSE(m_view->GetScreen()->HasRenderThreadWork());
        EXPECT_EQ(std::count(m_journal.begin(), m_journal.end(), "load bytes " + std::to_string(bytes.size())),
                  c.loaded ? 1 : 0);
    }
}

TEST_F(MapViewStyles, WithoutAScreenOrPendingWorkTheSettersAnswer2)
{
    // The view was never attached here, so there is no screen that could hold the call for later.
    EXPECT_EQ(m_view->SetMapStyleByPath(Path(m_stylePath), false), -2);
    // The path was kept before the view was found unable to draw.
    EXPECT_EQ(StylePath(), m_stylePath.toStdString());
    qorImpl::CDataBuffer buffer("x", 1);
    EXPECT_EQ(m_view->SetMapStyle(buffer, false), -2);
}

TEST_F(MapViewStyles, AScreenWithNothingPendingCannotTakeTheCallAndAnswers2)
{
    // Attached at once, then the host goes: the view has a screen but cannot draw, and nothing
    // is queued on that screen for a repetition to follow.
    auto host = std::make_shared<qortest::RecordingGLHost>();
    const std::pair<qorImpl::CScreen*, int> made = qorImpl::CScreen::Produce(qor::Listener<qor::IOpenGLContext>(host));
    ASSERT_EQ(made.second, 0);
    // Produce hands out a plain pointer, and the fixture's list takes charge of it.
    m_screens.emplace_back(made.first);
    ASSERT_EQ(m_view->AttachRenderingArea(*made.first, *m_camera, {0, 0, 1, 1}), 0);
    // This was the last owner of the host. The screen does not keep it alive, so the view stops
    // being valid while its screen remains.
    host.reset();
    ASSERT_FALSE(m_view->IsValid());
    ASSERT_FALSE(made.first->HasRenderThreadWork());
    const std::string bytes = StyleBytes();
    const qorImpl::CDataBuffer buffer(bytes.data(), bytes.size());
    const qorImpl::CString path = Path(m_stylePath);
    struct Case {
        const char* name;
        // One signature for three setters with different arguments. The calls capture the path and
        // the buffer by reference, which is fine because both outlive the table.
        std::function<int()> call;
    };
    const Case cases[] = {
        {"by path", [&] { return m_view->SetMapStyleByPath(path, false); }},
        {"by id", [&] { return m_view->SetMapStyleById(5, true); }},
        {"bytes", [&] { return m_view->SetMapStyle(buffer, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), -2);
        EXPECT_FALSE(made.first->HasRenderThreadWork());
    }
    EXPECT_TRUE(m_styleListener.styles.empty());
}

TEST_F(MapViewStyles, StyleSetWhileAttachmentIsPendingIsAppliedAtTheFirstFrame)
{
    qorImpl::CScreen* screen = MakeScreen(m_delayedHost);
    ASSERT_EQ(m_view->AttachRenderingArea(*screen, *m_camera, {0, 0, 1, 1}), 0);
    ASSERT_FALSE(m_view->IsValid());
    // Compared with the test above, the only difference is that an attachment is queued: the style
    // can follow it, so the answer is 0 and not -2.
    EXPECT_EQ(m_view->SetMapStyleByPath(Path(m_stylePath), false), 0);
    EXPECT_EQ(StylePath(), m_stylePath.toStdString());
    EXPECT_TRUE(m_journal.empty());
    screen->Render();
    // One frame completes the attachment and then applies the style, in the order they were
    // queued.
    ASSERT_TRUE(m_view->IsValid());
    // The real scene view read the style writer's file.
    EXPECT_NE(m_view->GetMapStyleId(), 0);
    ASSERT_FALSE(m_journal.empty());
    // Searching backwards from position 0 can match only at the start, so this tests a prefix. The
    // id is left open because the real scene view chooses it.
    EXPECT_EQ(m_journal.back().rfind("changed ", 0), 0u);
}

class MapViewJsonStyles : public MapViewStyles {
protected:
    void SetUp() override
    {
        // The JSON buffer below allocates from the platform's heap, so the base fixture has to be
        // up before it is made.
        MapViewStyles::SetUp();
        m_debug = new HeldConversion;
        sdk_internal::TCollection::Get()->m_pDebug.reset(m_debug);
        // Made here: the platform's heap is up only now.
        m_jsonHeld.reset(new qorImpl::CDataBuffer("{\"a\":1}", 7));
    }
    void TearDown() override
    {
        // The buffer and the converter are released before the base fixture takes the platform
        // down. After this, m_debug points to nothing usable.
        sdk_internal::TCollection::Get()->m_pDebug.reset();
        m_jsonHeld.reset();
        MapViewStyles::TearDown();
    }
    std::unique_ptr<qorImpl::CDataBuffer> m_jsonHeld;
    HeldConversion* m_debug = nullptr;
};

TEST_F(MapViewJsonStyles, NotValidViewAnswers2WithoutConverting)
{
    // The view is not attached. The check comes before the conversion, so the converter receives
    // no input.
    EXPECT_EQ(m_view->UpdateCurrentStyleFromJson(*m_jsonHeld), -2);
    EXPECT_TRUE(m_debug->input.empty());
}

TEST_F(MapViewJsonStyles, NoStylePathTakesTheDefaultAndNotifiesTheUnchangedIdOnSuccessOnly)
{
    StyleSceneView& scripted = AttachRecorded();
    // The converter's own answer is passed on unchanged. It still keeps the completion, which the
    // table below relies on.
    m_debug->answer = 3;
    EXPECT_EQ(m_view->UpdateCurrentStyleFromJson(*m_jsonHeld), 3);
    EXPECT_EQ(m_debug->input, "{\"a\":1}");
    // The default path is taken when the update starts, even though this start was answered with
    // 3.
    EXPECT_EQ(StylePath(), "default.style");
    EXPECT_EQ(m_view->GetMapStyleId(), 0);
    struct Case {
        int code;
        int load;
        Strings heard;
    };
    // Code 5 ends the update before the context is touched. A good conversion with a rejected load
    // takes and releases the context but sends no notice. When both succeed, the notice carries
    // the id 0 the view already had, not the 77 the scene view reports. There is no "begin" or
    // "end" in any of them.
    const Case cases[] = {
        {5, 0, {}},
        {0, -1, {"make current", "load bytes 9", "done current"}},
        {0, 0, {"make current", "load bytes 9", "done current", "changed 0 default.style"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code * 10 + c.load);
        m_journal.clear();
        scripted.answer = c.load;
        // The same completion is called three times, so the converted bytes must still be there
        // after an earlier call.
        m_debug->completion(c.code);
        EXPECT_EQ(m_journal, c.heard);
    }
}

TEST_F(MapViewJsonStyles, NoRoomForTheResultStreamAnswers14WithoutConverting)
{
    AttachRecorded();
    {
        // Only the result stream's block is that large; the view's other needs are small.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1024));
        EXPECT_EQ(m_view->UpdateCurrentStyleFromJson(*m_jsonHeld), -14);
        // Proves that a block really was refused, so the -14 has the cause the test means.
        EXPECT_GT(faults.Refused(), 0u);
    }
    EXPECT_TRUE(m_debug->input.empty());
    // The completion was never handed over, so nothing can come back later for an update that did
    // not start.
    EXPECT_EQ(m_debug->completion.obj_ref(), nullptr);
    EXPECT_TRUE(m_journal.empty());
    // Room again: the same update starts.
    EXPECT_EQ(m_view->UpdateCurrentStyleFromJson(*m_jsonHeld), 0);
    EXPECT_EQ(m_debug->input, "{\"a\":1}");
}

TEST_F(MapViewJsonStyles, CompletionWhileTheContextMustWaitLoadsOnTheNextFrame)
{
    AttachRecorded();
    ASSERT_EQ(m_view->UpdateCurrentStyleFromJson(*m_jsonHeld), 0);
    // Set only after the update has started, so it is the completion, not the setter, that finds
    // the context not ready.
    m_journalHost.delayed = true;
    m_debug->completion(0);
    EXPECT_TRUE(m_journal.empty());
    m_view->GetScreen()->Render();
    // Counts are compared rather than the whole journal, since drawing the frame may add entries
    // of its own.
    EXPECT_EQ(std::count(m_journal.begin(), m_journal.end(), "load bytes 9"), 1);
    EXPECT_EQ(std::count(m_journal.begin(), m_journal.end(), "changed 0 default.style"), 1);
}

TEST_F(MapViewJsonStyles, CompletionAfterTheViewIsGoneTouchesNothing)
{
    AttachRecorded();
    ASSERT_EQ(m_view->UpdateCurrentStyleFromJson(*m_jsonHeld), 0);
    // The view's handle goes while its scene view still lives.
    m_handle.reset();
    // The view object and its screen still exist; only the handle is gone. The completion has to
    // notice that by itself, and it neither loads nor queues anything.
    m_debug->completion(0);
    EXPECT_TRUE(m_journal.empty());
    EXPECT_FALSE(m_view->GetScreen()->HasRenderThreadWork());
}

TEST_F(MapViewStyles, TheFileNameIsLoggedOnlyWhenTheChangeRuns)
{
    AttachRecorded();
    m_journalHost.delayed = true;
    qortest::ScopedCaptureLog log;
    ASSERT_EQ(m_view->SetMapStyleByPath(Path(m_stylePath), false), 0);
    // Postponed: logged by the repetition, not by the call that queued it.
    EXPECT_TRUE(log.Matching("Set map style").empty());
    m_view->GetScreen()->Render();
    const std::vector<qortest::LogLine> lines = log.Matching("Set map style");
    ASSERT_EQ(lines.size(), 1u);
    // The message gives the file name alone, without its folder.
    EXPECT_EQ(qortest::LoggedMessage(lines[0]), "<SDK><qorImpl::CMapView::SetMapStyleByPath> Set map style: day.style");
}

TEST_F(MapViewStyles, QueuedStyleWhoseHandleIsGoneAnswers39)
{
    AttachRecorded();
    m_journalHost.delayed = true;
    ASSERT_EQ(m_view->SetMapStyleByPath(Path(m_stylePath), false), 0);
    m_handle.reset();
    // Render returns the code of the queued call. With the handle gone, that call ends before it
    // makes the context current.
    EXPECT_EQ(m_view->GetScreen()->Render(), -39);
    EXPECT_TRUE(m_journal.empty());
}

TEST_F(MapViewStyles, StyleUpdatedReloadsOnlyTheCurrentStyleWithoutTransition)
{
    AttachRecorded();
    ASSERT_EQ(m_view->SetMapStyleByPath(Path(m_stylePath), false), 0);
    // With a frame drawn, an animated change would leave a transition view, so the 0 checked below
    // shows that the reload is not animated.
    View().SetFrameDrawn(true);
    const QString moved = m_dir.filePath("day2.style");
    ASSERT_TRUE(QFile::copy(m_stylePath, moved));
    m_journal.clear();
    const qorImpl::CString movedPath = Path(moved);
    // The current style is 77, so news about 78 changes nothing. With 77 the view takes over the
    // new path and loads from it.
    m_view->StyleUpdated(78, pz::StringW(movedPath.GetData()));
    EXPECT_TRUE(m_journal.empty());
    m_view->StyleUpdated(77, pz::StringW(movedPath.GetData()));
    EXPECT_EQ(StylePath(), moved.toStdString());
    EXPECT_EQ(m_view->GetRenderState()->m_transitionViewId, 0);
    EXPECT_EQ(m_journal.back(), "changed 77 " + moved.toStdString());
}

} // namespace MapViewStyles_test
} // namespace
