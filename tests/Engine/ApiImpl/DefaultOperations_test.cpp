/*
 * Checks what the API interfaces answer when an implementer overrides only part of their
 * operations. Small classes fill in the required operations with fixed results, and the tests call
 * the operations left to the interface, often through a base reference so that overloads hidden by
 * the derived class can be reached. Classes that record keep only the addresses they were handed,
 * which shows how one overload forwards to another. The public IP test runs on the platform
 * fixture and also swaps an SDK in, because its result depends on whether one is present.
 */
#include "support/FakeSdk.h"
#include "support/PlatformFixture.h"
#include <API/ApiCallLogger.h>
#include <API/Canvas.h>
#include <API/Icon.h>
#include <API/NavigationListener.h>
#include <API/NetworkProvider.h>
#include <API/OpenGLContext.h>
#include <API/Projection.h>
#include <API/SoundPlayer.h>
#include <API/StdString.h>
#include <Engine/ApiImpl/ProjectionImpl/Projections.h>
#include <Engine/ApiImpl/SafeProgressListener.h>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace DefaultOperations_test {

// Implementers that give only the required operations: everything else is the interfaces' own.
namespace {

class MinimalProgress : public qor::IProgressListener {
public:
    void notifyStart(bool) override {}
    void notifyComplete(int, qor::String) override {}
};

TEST(InterfaceDefaults, AProgressListenerReportsPerCentEveryTwoHundredMilliseconds)
{
    MinimalProgress listener;
    EXPECT_EQ(listener.getProgressMultiplier(), 100);
    EXPECT_EQ(listener.getNotifyProgressInterval(), 200);
    // The notifier is built from a shared listener that stays alive to the end of the test. As the
    // class sets no interval of its own, 200 has to come out of the wrapper too.
    auto shared = std::make_shared<MinimalProgress>();
    qorImpl::SafeProgressListener notifier {qor::Listener<qor::IProgressListener>(shared)};
    EXPECT_EQ(notifier.GetNotifyProgressInterval(), 200) << "the notifier thins by the default interval";
}

class MinimalContext : public qor::IOpenGLContext {
public:
    qor::EPixelFormat encoding() const override { return static_cast<qor::EPixelFormat>(1); }
    qor::RectType<int> viewport() const override { return m_Viewport; }
    bool initialize() override { return true; }
    bool isInitialized() const override { return true; }
    bool makeCurrent() override { return true; }
    bool doneCurrent() override { return true; }
    bool needsRender() override { return false; }
    int getDpi() const override { return 160; }
    // Public and changeable so that the test can move the viewport between two questions about the
    // safe area.
    qor::RectType<int> m_Viewport {10, 20, 640, 480};
};

TEST(InterfaceDefaults, AnOpenGLContextsSafeAreaFollowsItsViewport)
{
    MinimalContext context;
    const qor::IOpenGLContext& asked = context;
    EXPECT_EQ(asked.safeArea(), (qor::RectType<int> {10, 20, 640, 480}));
    // All four numbers differ from the first rectangle, so a safe area computed once and stored
    // would fail the next check.
    context.m_Viewport = {0, 0, 33, 44};
    EXPECT_EQ(asked.safeArea(), (qor::RectType<int> {0, 0, 33, 44}));
    EXPECT_EQ(asked.getSystemContext(), nullptr);
    EXPECT_EQ(asked.getPixelRatio(), 1.0f);
    EXPECT_EQ(asked.getDisplayType(), 0);
    EXPECT_EQ(asked.getFontModifiers().factor, 1.0f);
    EXPECT_FALSE(asked.getFontModifiers().bold);
    EXPECT_EQ(asked.getTextureScaleFactor(), 1.0f);
    EXPECT_FALSE(asked.isDelayedInitializationRequired());
    for (int capability : {0, 1, 7})
        EXPECT_EQ(asked.getCapability(static_cast<qor::ECapability>(capability)), 0);
    EXPECT_FALSE(asked.getVerticalFlip());
    EXPECT_EQ(context.doAction(static_cast<qor::EAction>(3)), 0);
}

// Serves two tests: as the bitmap whose resolution is unknown (-1) and as the target icons are
// drawn into. It has no pixels, since begin() gives null and the size is empty, so code handed
// this bitmap must not write through it.
class MinimalBitmap : public qor::IAdjustableBitmap {
public:
    qor::EPixelFormat encoding() const override { return static_cast<qor::EPixelFormat>(0); }
    qor::RectType<int> viewport() const override { return {}; }
    void* begin() override { return nullptr; }
    void end() override {}
    qor::SizeType<int> size() const override { return {}; }
    int alignment() const override { return 4; }
    qor::SizeType<int> adjustSize(const qor::SizeType<int>&) override { return size(); }
};

class MinimalPlayer : public qor::ISoundPlayer {
public:
    // Overriding this form hides the interface's other Play, the one that takes a list of sources.
    // Callers reach that one through a reference to the interface.
    int Play(qor::ISoundSource*, const qor::ISoundPlayingPreferences&, qor::ISoundPlayingListener*) override { return 0; }
    int Cancel(qor::ISoundPlayingListener*) override { return 0; }
    bool CanPlayMimeType(qor::EMimeType) const override { return true; }
    int PlayingSoundsCount() const override { return 0; }
    void Release() override {}
};

TEST(InterfaceDefaults, ASoundPlayerWithoutLanguagesAnswersNotSupportedAndNullsTheOutputs)
{
    MinimalPlayer player;
    const qor::ISoundPlayer& asked = player;
    // Outputs start on garbage, as a caller's uninitialised pointer would.
    auto* list = reinterpret_cast<qor::IList<qor::ILanguage>*>(0x10);
    // A different non-null value from the list pointer; the null checks below can pass only if the
    // call itself writes its output.
    auto* language = reinterpret_cast<qor::ILanguage*>(0x20);
    EXPECT_EQ(asked.GetLanguageList(list), -4);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(asked.GetDefaultLanguage(language), -4);
    EXPECT_EQ(language, nullptr);
    // The previous call nulled the pointer. Without setting it to garbage again, the next null
    // check would hold even if GetLanguage wrote nothing.
    language = reinterpret_cast<qor::ILanguage*>(0x20);
    EXPECT_EQ(asked.GetLanguage(language), -4);
    EXPECT_EQ(language, nullptr);
    // No language object exists at this address, so the call works only as long as the default
    // answers -4 without reading its argument. The preferences at 0x30 in the next call rely on
    // the same.
    EXPECT_EQ(player.SetLanguage(*reinterpret_cast<qor::ILanguage*>(0x20)), -4);
    EXPECT_EQ(static_cast<qor::ISoundPlayer&>(player).Play(static_cast<qor::IList<qor::ISoundSource>*>(nullptr),
                          *reinterpret_cast<const qor::ISoundPlayingPreferences*>(0x30), nullptr),
              -4);
    qor::StdString any(u"eng", -1);
    EXPECT_EQ(asked.GetTtsSupportLevel(any, any, any), 0);
    EXPECT_FALSE(asked.CanPlayTtsMimeType(static_cast<qor::ETtsMimeType>(1)));
}

class MinimalSession : public qor::ISoundSession {
public:
    int RegisterInterruptionListener(qor::ISoundSessionInterruptionListener*) override { return 0; }
    void UnregisterInterruptionListener() override {}
    int RequestAudioFocus(qor::IAudioFocusChangeListener*, const qor::ISoundSessionRequestPreferences&) override
    {
        return 0;
    }
    int AbandonAudioFocus(qor::IAudioFocusChangeListener*) override { return 0; }
};

class MinimalSource : public qor::ISoundSource {
public:
    int Assign(const qor::ISoundSource&) override { return 0; }
    int Read(void*, int) override { return 0; }
    int Seek(int, int) override { return 0; }
    int Tell() override { return 0; }
    int GetSize() const override { return 0; }
    // Not zero, so the 0 expected from GetTtsMimeType cannot be this value passed through.
    qor::EMimeType GetMimeType() const override { return static_cast<qor::EMimeType>(2); }
    void Release() override {}
};

TEST(InterfaceDefaults, SoundSessionsAndSourcesAnswerNeutrally)
{
    MinimalSession session;
    // The opposite rule to the player's language outputs: this default must not write at all.
    // Starting from 0x40 and expecting 0x40 catches both a nulled and a filled pointer.
    auto* cores = reinterpret_cast<qor::IList<int>*>(0x40);
    session.GetExclusiveCores(cores);
    EXPECT_EQ(cores, reinterpret_cast<qor::IList<int>*>(0x40)) << "left as it was";
    EXPECT_EQ(session.GetNativeOutputSampleRate(), 0);
    EXPECT_EQ(session.GetAudioLowLatencyOutputFrameSize(), 0);

    MinimalSource source;
    EXPECT_EQ(source.GetId(), -1);
    EXPECT_EQ(static_cast<int>(source.GetTtsMimeType()), 0);
    EXPECT_EQ(source.GetLanguageCode(), nullptr);
    EXPECT_EQ(source.GetRegionCode(), nullptr);
    EXPECT_EQ(source.GetScriptCode(), nullptr);

    MinimalBitmap bitmap;
    EXPECT_EQ(bitmap.getDpi(), -1);
}

// Gives the interface a chosen uid and nothing else that differs, so validity and equality can
// only follow from GetUid.
class UidIcon : public qor::IIcon {
public:
    explicit UidIcon(int uid) : m_Uid(uid) {}
    int GetType() const override { return 0; }
    int GetUid() const override { return m_Uid; }
    // The comma stores the other uid first and then answers 0, the success result. Render below
    // does the same with its recording.
    int Assign(const qor::IIcon& other) override { return m_Uid = other.GetUid(), 0; }
    int Render(qor::IBitmap& bitmap) const override { return m_Rendered.push_back(&bitmap), 0; }
    qor::SizeType<int> GetSize() const override { return {16, 16}; }
    std::pair<float, float> GetAspectRatio() const override { return {1.0f, 1.0f}; }
    // The copy takes over the uid but starts with an empty drawing record. It is a bare new, so
    // whoever asks for it has to delete it.
    qor::IIcon* Clone() const override { return new UidIcon(m_Uid); }

    int m_Uid;
    // Mutable because Render is const. Only addresses are kept, so they are good for comparing
    // while the bitmaps live.
    mutable std::vector<const qor::IBitmap*> m_Rendered;
};

TEST(InterfaceDefaults, IconsAreValidAndEqualByUid)
{
    // The rows fix -1 as invalid and 0 as valid, the values on either side of the limit. Two icons
    // with uid -1 are equal although neither is valid: equality looks at the uid alone and does
    // not ask for validity first.
    const struct {
        int a;
        int b;
        bool aValid;
        bool equal;
    } cases[] = {{-1, -1, false, true}, {7, 7, true, true}, {7, 8, true, false}, {0, -1, true, false}};
    for (const auto& c : cases) {
        UidIcon a(c.a);
        UidIcon b(c.b);
        EXPECT_EQ(a.IsValid(), c.aValid) << c.a;
        EXPECT_EQ(a.Equals(b), c.equal) << c.a << " " << c.b;
        EXPECT_EQ(b.Equals(a), c.equal) << c.b << " " << c.a;
    }
    // The render data is ignored: both forms draw the icon into the same bitmap.
    UidIcon icon(3);
    MinimalBitmap bitmap;
    int data = 5;
    // UidIcon's one-argument Render hides the forms with render data, hence the cast to IIcon. The
    // cast of the bitmap then picks the overload: first the adjustable one, then the plain one.
    EXPECT_EQ(static_cast<const qor::IIcon&>(icon).Render(static_cast<qor::IAdjustableBitmap&>(bitmap), &data), 0);
    EXPECT_EQ(static_cast<const qor::IIcon&>(icon).Render(static_cast<qor::IBitmap&>(bitmap), &data), 0);
    EXPECT_EQ(icon.m_Rendered, (std::vector<const qor::IBitmap*> {&bitmap, &bitmap}));
}

// Leaves GetMapView to the canvas interface, so it stands for a canvas that is not a map view. Its
// counterpart below derives from IMapView and must be recognised through the same calls.
class PlainCanvas : public qor::ICanvas {
    void Release() override {}
};
class PlainMapView : public qor::IMapView {
    void Release() override {}
    int SetZoomLevel(const qor::XyType<int>&, int, int) override { return 0; }
    int GetZoomLevel() const override { return 0; }
};

TEST(InterfaceDefaults, OnlyAMapViewIsAMapView)
{
    PlainCanvas canvas;
    PlainMapView view;
    // The question is put through the canvas type, as a caller who does not know the real class
    // would. The answer must be the address of the view itself, from the const form as well as the
    // other.
    qor::ICanvas& viewAsCanvas = view;
    const qor::ICanvas& constCanvas = canvas;
    const qor::ICanvas& constView = view;
    EXPECT_EQ(canvas.GetMapView(), nullptr);
    EXPECT_EQ(constCanvas.GetMapView(), nullptr);
    EXPECT_EQ(constCanvas.GetMapViewVer(), 0);
    EXPECT_EQ(viewAsCanvas.GetMapView(), &view);
    EXPECT_EQ(constView.GetMapView(), &view);
    EXPECT_EQ(constView.GetMapViewVer(), 1);

    EXPECT_EQ(view.Rotate({1, 2}, 90.0, static_cast<qor::EAnimation>(1), qor::Listener<qor::IProgressListener>(), 100), 0);
    EXPECT_FALSE(view.IsTrackingPosition());
    // The level 12 is accepted and dropped: the getter on the next line still reads 0.
    view.SetMapZoomLevel(12, {0, 0}, 0);
    EXPECT_EQ(view.GetMapZoomLevel(), 0);
    EXPECT_EQ(view.GetMapSlippyZoomLevel(), 0);
    EXPECT_EQ(view.GetMapTiltAngle(), 0.0);
    EXPECT_EQ(view.GetMapHeadingAngle(), 0.0);
    EXPECT_EQ(static_cast<int>(view.GetMapPerspective()), 0);
}

class MinimalNetwork : public qor::INetworkProvider {
public:
    void setListener(qor::INetworkListener*) override {}
    int connect() override { return 0; }
};

// The engine's strings live on the platform heap.
class InterfaceDefaultsSdkTest : public qortest::PlatformTest {
};

// Covers three situations in a fixed order: no SDK, a working one and one whose producer fails.
// The first has to come before the fake SDK is installed, as that stays in place until the end of
// the test.
TEST_F(InterfaceDefaultsSdkTest, APublicIpPlaceholderWithAndWithoutAnSdk)
{
    MinimalNetwork network;
    {
        // The block destroys this string before an SDK appears, so it is made and released under
        // the same conditions.
        qor::String standalone = network.getPublicIp();
        ASSERT_TRUE(standalone.get());
        // The text is the same with and without an SDK, so the pointer management value is what
        // tells the two origins apart: 1 here, 0 for the string the SDK made.
        EXPECT_EQ(standalone->getPointerManagement(), 1) << "the standalone string";
        EXPECT_EQ(standalone->CompareCaseSensitive("XX.XX.XX.XX"), 0);
    }
    qortest::ScopedFakeSdk sdk;
    {
        qor::String made = network.getPublicIp();
        EXPECT_EQ(made->getPointerManagement(), 0) << "made by the SDK's producer";
        EXPECT_EQ(made->CompareCaseSensitive("XX.XX.XX.XX"), 0);
    }
    // A producer that fails leaves the default string and records the result without throwing.
    sdk->m_bFail = true;
    // The result the failing producer reports; the last line expects to find this same -14 in
    // apiError.
    sdk->m_Result = -14;
    // Exceptions are switched on so that the check for no throw means something. The flag is
    // static and shared with other tests in the process, so it is set back straight after the
    // call.
    qor::TypedApiError<int>::useExceptions = true;
    qor::String refused;
    EXPECT_NO_THROW(refused = network.getPublicIp());
    qor::TypedApiError<int>::useExceptions = false;
    EXPECT_TRUE(refused.isDefault());
    EXPECT_EQ(qor::TypedApiError<int>::apiError, -14);
}

TEST(InterfaceDefaults, EachProjectionAnswersItsType)
{
    const qorImpl::TBNGProjection bng;
    const qorImpl::TLAMProjection lam;
    const qorImpl::TUTMProjection utm;
    const qorImpl::TMGRSProjection mgrs;
    const qorImpl::TGKProjection gk;
    const qorImpl::TWGS84Projection wgs;
    const qorImpl::TWhatThreeWordsProjection w3w;
    // The position in the array is the expected type number: wgs stands at index 5, so its Type()
    // must be 5. Reordering the entries changes what the test demands.
    const qor::IProjection* byType[] = {&bng, &lam, &utm, &mgrs, &gk, &wgs, &w3w};
    for (int type = 0; type < 7; ++type)
        EXPECT_EQ(static_cast<int>(byType[type]->Type()), type);
}

class RecordingNavigation : public qor::INavigationListener {
public:
    void onNavigationStarted() override {}
    // Keeps the address without reading the instruction, which lets the test pass a reference to
    // no real object. The using-declaration after it brings back the two-argument overload that
    // this override would hide.
    void onNavigationInstructionUpdated(const qor::NavigationInstruction& i) override { m_Updates.push_back(&i); }
    using qor::INavigationListener::onNavigationInstructionUpdated;
    void onWaypointReached(const qor::Landmark&) override {}
    void onDestinationReached(const qor::Landmark&) override {}
    void onNavigationError(int) override {}
    void onRouteUpdated(const qor::Route&) override {}
    void onNavigationSound(const qor::ISound&) override {}
    bool canPlayNavigationSound() override { return true; }
    void onBetterRouteDetected(const qor::Route&, int, int, int) override {}
    std::vector<const qor::NavigationInstruction*> m_Updates;
};

class RecordingLogger : public qor::IApiCallLogger {
public:
    void onLog(int, char*, unsigned int) override {}
    int onGetLogLevel() const override { return 2; }
};

TEST(InterfaceDefaults, ForwardsAndNeutralAnswersOfListeners)
{
    RecordingNavigation navigation;
    const auto& instruction = *reinterpret_cast<const qor::NavigationInstruction*>(0x50);
    // The interface's two-argument form has to end in the one-argument override with the same
    // instruction; the 9 is dropped on the way.
    static_cast<qor::INavigationListener&>(navigation).onNavigationInstructionUpdated(instruction, 9);
    EXPECT_EQ(navigation.m_Updates, (std::vector<const qor::NavigationInstruction*> {&instruction}));

    RecordingLogger logger;
    EXPECT_TRUE(logger.onUseSystemLogging());
    // Starts with a known text, since a 0 answer alone would not show whether the default wrote to
    // the path.
    qor::String path(u"untouched");
    EXPECT_EQ(logger.onGetLogPath(path), 0);
    EXPECT_EQ(path->CompareCaseSensitive("untouched"), 0);
}

} // namespace

} // namespace DefaultOperations_test
} // namespace
