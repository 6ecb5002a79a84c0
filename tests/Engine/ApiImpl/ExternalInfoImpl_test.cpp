// The external-information front over recording doubles of its two clients: the interface's slot
// order, every operation handed to its client with the same arguments and its result unchanged,
// the empty text in place of a missing one, and the order of construction, destruction and
// Release.
#include "support/PlatformFixture.h"
#include "support/VtableSlot.h"
#include <API/ExternalInfo.h>
#include <API/Icon.h>
#include <Engine/ApiImpl/ExternalInfoImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qor {
// Reads the three references of a handle, and makes one holding all three.
template <> struct ListenerTestAccess<IProgressListener> {
    // The handle starts from the shared pointer, and the raw pointer is then set on its own to a
    // different object. Since the two addresses differ, a handle that lost or mixed up one of its
    // references can be told from a full copy.
    static Listener<IProgressListener> All(IProgressListener* raw, const std::shared_ptr<IProgressListener>& shared)
    {
        Listener<IProgressListener> handle(shared, true);
        handle.m_raw = raw;
        return handle;
    }
    static const void* Raw(const Listener<IProgressListener>& h) { return h.m_raw; }
    // The pointer is used just for comparison, so it does not matter that the locked reference
    // ends with this expression.
    static const void* Weak(const Listener<IProgressListener>& h) { return h.m_weak.lock().get(); }
    static const void* Strong(const Listener<IProgressListener>& h) { return h.m_strong.get(); }
};
} // namespace qor

namespace {
namespace ExternalInfoImpl_test {

using qor::IExternalInfo;
using Access = qor::ListenerTestAccess<qor::IProgressListener>;
using Handle = qor::Listener<qor::IProgressListener>;

// Its callbacks do nothing, since the tests compare listeners by address and the doubles never
// notify them.
class NoListener : public qor::IProgressListener {
public:
    void notifyStart(bool) override {}
    void notifyComplete(int, qor::String) override {}
};

// What the doubles were handed, against which they describe their arguments.
struct Arguments {
    // These are addresses to compare with, not objects to read: a copy with equal contents counts
    // as a different argument.
    const qor::ILandmark* landmark = nullptr;
    const qor::IIcon* icon = nullptr;
    const qor::IString* out = nullptr;
    const void* raw = nullptr;
    const void* shared = nullptr;
};

// Everything the doubles did, in order.
struct Journal {
    // One string per call holds the client, the operation and its arguments, so comparing this
    // vector checks order, count and arguments at once.
    std::vector<std::string> calls;
    Arguments expected;
    // The texts the doubles answer; null: none yet.
    bool withTexts = true;
};
// The front builds its clients with no arguments, so they can reach the journal only through a
// global. It must be set before a front is made and stay set until the front is gone, because
// constructors and destructors write to it too.
Journal* g_pJournal = nullptr;

void Note(const std::string& call) { g_pJournal->calls.push_back(call); }
// Compares by identity, so a front that passed a copied landmark would be journalled as "other
// landmark".
std::string Lmk(const qor::ILandmark* l) { return l == g_pJournal->expected.landmark ? "landmark" : "other landmark"; }
std::string Out(const qor::IString* s) { return s == g_pJournal->expected.out ? "out" : "other out"; }
std::string Ico(const qor::IIcon& i) { return &i == g_pJournal->expected.icon ? "icon" : "other icon"; }
// A copy of the test's handle holds all three of its references; an empty one none.
std::string Lis(const Handle& h)
{
    const Arguments& e = g_pJournal->expected;
    // A handle counts as empty only when all three references are null. One that kept, say, its
    // raw pointer but lost the strong one falls through and reads "other listener".
    if (!Access::Raw(h) && !Access::Weak(h) && !Access::Strong(h))
        return "empty listener";
    return Access::Raw(h) == e.raw && Access::Weak(h) == e.shared && Access::Strong(h) == e.shared ? "listener"
                                                                                                 : "other listener";
}
// Image qualities go through here as well and convert to their numbers, so EIQ_High is journalled
// as 1080.
std::string Num(long long n) { return std::to_string(n); }

// Stands in for the wiki client as a template argument, so its methods need matching names and
// signatures but no common base. Each method notes its call and then, through the comma operator,
// yields a fixed answer. The integer answers all differ, so a front that returned another
// operation's result would be noticed.
class FakeWiki {
public:
    FakeWiki() { Note("wiki made"); }
    ~FakeWiki() { Note("wiki gone"); }
    // Answers true where FakeYelp answers false, so a front that gave a constant or asked the
    // wrong client would fail one of the two rows.
    bool HasInfo(const qor::ILandmark* l) const { return Note("wiki HasInfo " + Lmk(l)), true; }
    // The client takes the landmark by pointer while the interface takes a reference, so the front
    // has to pass on the address of the caller's own object.
    int RequestInfo(const qor::ILandmark* l, Handle h) { return Note("wiki RequestInfo " + Lmk(l) + " " + Lis(h)), -22; }
    const qor::IString* GetPageTitle() const { return Note("wiki GetPageTitle"), Text(m_Title); }
    const qor::IString* GetPageLanguage() const { return Note("wiki GetPageLanguage"), Text(m_Language); }
    const qor::IString* GetPageURL() const { return Note("wiki GetPageURL"), Text(m_Url); }
    const qor::IString* GetPageDescription() const { return Note("wiki GetPageDescription"), Text(m_Description); }
    void CancelInfo() { Note("wiki CancelInfo"); }
    int GetImagesCount() const { return Note("wiki GetImagesCount"), 7; }
    int RequestImage(Handle h, qor::IIcon& icon, int index, qor::EExternalImageQuality q)
    {
        // Index and quality are journalled as plain numbers, which lets the tests show that
        // out-of-range values arrive unchanged.
        return Note("wiki RequestImage " + Lis(h) + " " + Ico(icon) + " " + Num(index) + " " + Num(q)), -38;
    }
    int RequestImageInfo(Handle h, int index, qor::IString* out)
    {
        return Note("wiki RequestImageInfo " + Lis(h) + " " + Num(index) + " " + Out(out)), 3;
    }
    int GetImageDescription(int index, qor::IString* out) const
    {
        return Note("wiki GetImageDescription " + Num(index) + " " + Out(out)), -1;
    }
    int GetImageURL(int index, qor::IString* out) const { return Note("wiki GetImageURL " + Num(index) + " " + Out(out)), -11; }
    int GetImageTitle(int index, qor::IString* out) const
    {
        return Note("wiki GetImageTitle " + Num(index) + " " + Out(out)), -7;
    }
    int GetImagePath(int index, qor::EExternalImageQuality q, qor::IString* out) const
    {
        // Answers a positive number, so a front that reduced results to 0 or an error would be
        // caught.
        return Note("wiki GetImagePath " + Num(index) + " " + Num(q) + " " + Out(out)), 5;
    }
    void CancelImageContentRequest(Handle h) { Note("wiki CancelImageContentRequest " + Lis(h)); }
    void CancelImageInfoRequest(Handle h) { Note("wiki CancelImageInfoRequest " + Lis(h)); }

    // Public so that a test can compare the address a getter returns with the member itself. The
    // letters differ, so a getter wired to the wrong text shows.
    qorImpl::CString m_Title{"T", -1}, m_Language{"L", -1}, m_Url{"U", -1}, m_Description{"D", -1};

private:
    // Returns the member's own address, or null while withTexts is off, which is the case where
    // the front has to put its empty text in place.
    static const qor::IString* Text(const qorImpl::CString& s) { return g_pJournal->withTexts ? &s : nullptr; }
};

// Plays the business client in the same way. Two of its answers are both -1, those of RequestInfo
// and GetImagesCount, so for these the journalled name tells the calls apart.
class FakeYelp {
public:
    FakeYelp() { Note("yelp made"); }
    ~FakeYelp() { Note("yelp gone"); }
    bool HasInfo(const qor::ILandmark* l) const { return Note("yelp HasInfo " + Lmk(l)), false; }
    int RequestInfo(const qor::ILandmark* l, Handle h) { return Note("yelp RequestInfo " + Lmk(l) + " " + Lis(h)), -1; }
    const qor::IString* GetYelpName() const { return Note("yelp GetYelpName"), Text(m_Name); }
    const qor::IString* GetYelpAddress() const { return Note("yelp GetYelpAddress"), Text(m_Address); }
    const qor::IString* GetYelpURL() const { return Note("yelp GetYelpURL"), Text(m_Url); }
    // The client's name for this operation lacks the "Yelp" of the interface's GetYelpPhoneNumber,
    // so the pairing cannot be read off the names alone.
    const qor::IString* GetPhoneNumber() const { return Note("yelp GetPhoneNumber"), Text(m_Phone); }
    // 3.75 has an exact binary form, so it survives the trip unchanged and prints as "3.750000".
    double GetYelpRating() const { return Note("yelp GetYelpRating"), 3.75; }
    void CancelInfo() { Note("yelp CancelInfo"); }
    int GetImagesCount() const { return Note("yelp GetImagesCount"), -1; }
    int GetImagePath(int index, qor::IString* out) const { return Note("yelp GetImagePath " + Num(index) + " " + Out(out)), -11; }
    int RequestImage(Handle h, qor::IIcon& icon, int index)
    {
        return Note("yelp RequestImage " + Lis(h) + " " + Ico(icon) + " " + Num(index)), -17;
    }
    void CancelImageRequest(Handle h) { Note("yelp CancelImageRequest " + Lis(h)); }

    // The URL text is "W" here and "U" in FakeWiki, so the eight texts of the two doubles are all
    // different.
    qorImpl::CString m_Name{"N", -1}, m_Address{"A", -1}, m_Url{"W", -1}, m_Phone{"P", -1};

private:
    static const qor::IString* Text(const qorImpl::CString& s) { return g_pJournal->withTexts ? &s : nullptr; }
};

using Front = qorImpl::TExternalInfo<FakeWiki, FakeYelp>;

// Holds one front over the two doubles, together with the journal they write to and the objects
// that the tests pass as arguments. A test calls the front and then reads from the journal what
// reached the clients.
class ExternalInfoFrontTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        // Must come before the front is made, because the doubles' constructors already write to
        // the journal.
        g_pJournal = &m_Journal;
        // Filled in the order of the Arguments members: landmark, icon, out text, raw listener,
        // shared listener.
        m_Journal.expected = {&m_Landmark, &m_Icon, &m_Out, &m_Plain, m_pShared.get()};
        m_pFront = new Front();
        // Drops the "wiki made" and "yelp made" entries, so a test starts with an empty journal.
        m_Journal.calls.clear();
    }
    void TearDown() override
    {
        // Release comes before the global is cleared, since the cancels and the destructors it
        // leads to are journalled. A test that released the front itself has set the pointer to
        // null.
        if (m_pFront)
            m_pFront->Release();
        g_pJournal = nullptr;
        qortest::PlatformTest::TearDown();
    }
    // A handle holding the plain pointer, the weak reference and the strong one.
    Handle L() const { return Access::All(&m_Plain, m_pShared); }
    // What a text getter returned: the client's own text or the front's empty one.
    std::string Which(const qor::IString& s) const
    {
        // The doubles' own texts are one letter long, so length 0 can only be the front's
        // substitute.
        if (s.GetLength() == 0)
            return "empty";
        return qorImpl::CString(s).ConvertToString(0, -1);
    }

    Journal m_Journal;
    qorImpl::CLandmark m_Landmark;
    icon::CProtofileIcon m_Icon;
    qorImpl::CString m_Out;
    // Mutable because L() is const and yet has to hand out a non-const pointer to it.
    mutable NoListener m_Plain;
    // A separate object from m_Plain, so the raw reference and the shared ones in a handle have
    // different addresses. This member also keeps the weak reference alive between calls.
    std::shared_ptr<qor::IProgressListener> m_pShared = std::make_shared<NoListener>();
    Front* m_pFront = nullptr;
};

// Needs no front, because the slots are read from member pointers of the interface alone. Callers
// built against the interface find a method by its slot, so moving or inserting one would send
// their calls to the wrong method.
TEST(ExternalInfoSlots, OperationsKeepTheInterfacesOrderAfterTheDestructor)
{
    using qortest::SlotOf;
    using I = IExternalInfo;
    // The destructor takes slots 0 and 1; Release is the last, slot 30.
    const std::vector<std::pair<const char*, std::size_t>> slots = {
        {"HasWikiInfo", SlotOf(&I::HasWikiInfo)},
        {"RequestWikiInfo", SlotOf(&I::RequestWikiInfo)},
        {"GetWikiPageTitle", SlotOf(&I::GetWikiPageTitle)},
        {"GetWikiPageLanguage", SlotOf(&I::GetWikiPageLanguage)},
        {"GetWikiPageDescription", SlotOf(&I::GetWikiPageDescription)},
        {"GetWikiPageURL", SlotOf(&I::GetWikiPageURL)},
        {"GetWikiImagesCount", SlotOf(&I::GetWikiImagesCount)},
        {"RequestWikiImage", SlotOf(&I::RequestWikiImage)},
        {"RequestWikiImageInfo", SlotOf(&I::RequestWikiImageInfo)},
        {"GetWikiImageDescription", SlotOf(&I::GetWikiImageDescription)},
        {"GetWikiImageURL", SlotOf(&I::GetWikiImageURL)},
        {"GetWikiImagePath", SlotOf(&I::GetWikiImagePath)},
        {"GetWikiImageTitle", SlotOf(&I::GetWikiImageTitle)},
        {"CancelWikiInfo", SlotOf(&I::CancelWikiInfo)},
        {"CancelWikiImageContentRequest", SlotOf(&I::CancelWikiImageContentRequest)},
        {"CancelWikiImageInfoRequest", SlotOf(&I::CancelWikiImageInfoRequest)},
        {"HasYelpInfo", SlotOf(&I::HasYelpInfo)},
        {"RequestYelpInfo", SlotOf(&I::RequestYelpInfo)},
        {"GetYelpName", SlotOf(&I::GetYelpName)},
        {"GetYelpAddress", SlotOf(&I::GetYelpAddress)},
        {"GetYelpURL", SlotOf(&I::GetYelpURL)},
        {"GetYelpRating", SlotOf(&I::GetYelpRating)},
        {"GetYelpPhoneNumber", SlotOf(&I::GetYelpPhoneNumber)},
        {"GetYelpImagesCount", SlotOf(&I::GetYelpImagesCount)},
        {"GetYelpImagePath", SlotOf(&I::GetYelpImagePath)},
        {"RequestYelpImage", SlotOf(&I::RequestYelpImage)},
        {"CancelYelpInfo", SlotOf(&I::CancelYelpInfo)},
        {"CancelYelpImageRequest", SlotOf(&I::CancelYelpImageRequest)},
        {"Release", SlotOf(&I::Release)},
    };
    for (std::size_t i = 0; i < slots.size(); ++i) {
        SCOPED_TRACE(slots[i].first);
        // The row number plus the two destructor slots gives the expected slot: HasWikiInfo in row
        // 0 is slot 2, and HasYelpInfo in row 16 is slot 18.
        EXPECT_EQ(slots[i].second, i + 2);
    }
}

// One row per slot: the call through the interface, what the client was handed, what came back.
TEST_F(ExternalInfoFrontTest, EveryOperationGoesToItsClientWithItsArgumentsAndResult)
{
    // Calls go through the interface type, so the virtual functions a caller would reach are the
    // ones under test.
    IExternalInfo& f = *m_pFront;
    qorImpl::CString other;
    using qor::EExternalImageQuality;
    // run makes the call and turns its result into text, which lets methods with different return
    // types share one table. handed is the single journal entry expected, and result is the
    // expected text.
    struct Row {
        const char* call;
        std::function<std::string()> run;
        const char* handed;
        const char* result;
    };
    // Turns a bool into "1" or "0" and a double into six decimals, which is why the rating row
    // expects "3.750000".
    const auto S = [](auto v) { return std::to_string(v); };
    // The lambdas capture by reference and run only in the loop below, so each row makes its
    // listener handle at the time of its call.
    const std::vector<Row> rows = {
        {"HasWikiInfo", [&] { return S(f.HasWikiInfo(m_Landmark)); }, "wiki HasInfo landmark", "1"},
        {"RequestWikiInfo", [&] { return S(f.RequestWikiInfo(m_Landmark, L())); }, "wiki RequestInfo landmark listener", "-22"},
        {"GetWikiPageTitle", [&] { return Which(f.GetWikiPageTitle()); }, "wiki GetPageTitle", "T"},
        {"GetWikiPageLanguage", [&] { return Which(f.GetWikiPageLanguage()); }, "wiki GetPageLanguage", "L"},
        {"GetWikiPageDescription", [&] { return Which(f.GetWikiPageDescription()); }, "wiki GetPageDescription", "D"},
        {"GetWikiPageURL", [&] { return Which(f.GetWikiPageURL()); }, "wiki GetPageURL", "U"},
        {"GetWikiImagesCount", [&] { return S(f.GetWikiImagesCount()); }, "wiki GetImagesCount", "7"},
        {"RequestWikiImage", [&] { return S(f.RequestWikiImage(L(), m_Icon, 4, qor::EIQ_High)); },
         "wiki RequestImage listener icon 4 1080", "-38"},
        // Values no client accepts go on all the same: the clients judge them.
        {"RequestWikiImage odd", [&] { return S(f.RequestWikiImage(Handle(), m_Icon, -3, EExternalImageQuality(33))); },
         "wiki RequestImage empty listener icon -3 33", "-38"},
        {"RequestWikiImageInfo", [&] { return S(f.RequestWikiImageInfo(L(), 2, m_Out)); },
         "wiki RequestImageInfo listener 2 out", "3"},
        {"GetWikiImageDescription", [&] { return S(f.GetWikiImageDescription(1, m_Out)); },
         "wiki GetImageDescription 1 out", "-1"},
        {"GetWikiImageURL", [&] { return S(f.GetWikiImageURL(-9, m_Out)); }, "wiki GetImageURL -9 out", "-11"},
        {"GetWikiImagePath", [&] { return S(f.GetWikiImagePath(6, qor::EIQ_Low, m_Out)); },
         "wiki GetImagePath 6 480 out", "5"},
        {"GetWikiImageTitle", [&] { return S(f.GetWikiImageTitle(1000, m_Out)); }, "wiki GetImageTitle 1000 out", "-7"},
        {"CancelWikiInfo", [&] { return f.CancelWikiInfo(), std::string(); }, "wiki CancelInfo", ""},
        {"CancelWikiImageContentRequest", [&] { return f.CancelWikiImageContentRequest(L()), std::string(); },
         "wiki CancelImageContentRequest listener", ""},
        {"CancelWikiImageInfoRequest", [&] { return f.CancelWikiImageInfoRequest(L()), std::string(); },
         "wiki CancelImageInfoRequest listener", ""},
        {"HasYelpInfo", [&] { return S(f.HasYelpInfo(m_Landmark)); }, "yelp HasInfo landmark", "0"},
        {"RequestYelpInfo", [&] { return S(f.RequestYelpInfo(m_Landmark, L())); }, "yelp RequestInfo landmark listener", "-1"},
        {"GetYelpName", [&] { return Which(f.GetYelpName()); }, "yelp GetYelpName", "N"},
        {"GetYelpAddress", [&] { return Which(f.GetYelpAddress()); }, "yelp GetYelpAddress", "A"},
        {"GetYelpURL", [&] { return Which(f.GetYelpURL()); }, "yelp GetYelpURL", "W"},
        {"GetYelpRating", [&] { return S(f.GetYelpRating()); }, "yelp GetYelpRating", "3.750000"},
        {"GetYelpPhoneNumber", [&] { return Which(f.GetYelpPhoneNumber()); }, "yelp GetPhoneNumber", "P"},
        {"GetYelpImagesCount", [&] { return S(f.GetYelpImagesCount()); }, "yelp GetImagesCount", "-1"},
        {"GetYelpImagePath", [&] { return S(f.GetYelpImagePath(2, m_Out)); }, "yelp GetImagePath 2 out", "-11"},
        {"RequestYelpImage", [&] { return S(f.RequestYelpImage(L(), m_Icon, 0)); }, "yelp RequestImage listener icon 0", "-17"},
        {"CancelYelpInfo", [&] { return f.CancelYelpInfo(), std::string(); }, "yelp CancelInfo", ""},
        {"CancelYelpImageRequest", [&] { return f.CancelYelpImageRequest(L()), std::string(); },
         "yelp CancelImageRequest listener", ""},
        {"CancelYelpImageRequest empty", [&] { return f.CancelYelpImageRequest(Handle()), std::string(); },
         "yelp CancelImageRequest empty listener", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        // Clearing for each row lets the comparison below demand exactly one entry, so an extra
        // call to either client fails the row that caused it.
        m_Journal.calls.clear();
        // Runs the call, and so has to come before the journal is compared.
        EXPECT_EQ(row.run(), row.result);
        EXPECT_EQ(m_Journal.calls, std::vector<std::string>{row.handed});
    }
}

TEST_F(ExternalInfoFrontTest, TextGettersGiveTheClientsOwnTextOrOneEmptyText)
{
    IExternalInfo& f = *m_pFront;
    // The doubles are reached through the front's concrete type, as the interface does not expose
    // its clients.
    FakeWiki& wiki = *m_pFront->GetWiki();
    FakeYelp& yelp = *m_pFront->GetYelp();
    // The return type of each lambda is spelled out because deduction would drop the reference,
    // and the address of the returned object is what this test compares.
    const std::vector<std::pair<std::function<const qor::IString&()>, const qor::IString*>> getters = {
        {[&]() -> const qor::IString& { return f.GetWikiPageTitle(); }, &wiki.m_Title},
        {[&]() -> const qor::IString& { return f.GetWikiPageLanguage(); }, &wiki.m_Language},
        {[&]() -> const qor::IString& { return f.GetWikiPageDescription(); }, &wiki.m_Description},
        {[&]() -> const qor::IString& { return f.GetWikiPageURL(); }, &wiki.m_Url},
        {[&]() -> const qor::IString& { return f.GetYelpName(); }, &yelp.m_Name},
        {[&]() -> const qor::IString& { return f.GetYelpAddress(); }, &yelp.m_Address},
        {[&]() -> const qor::IString& { return f.GetYelpURL(); }, &yelp.m_Url},
        {[&]() -> const qor::IString& { return f.GetYelpPhoneNumber(); }, &yelp.m_Phone},
    };
    const qor::IString* empty = nullptr;
    for (size_t i = 0; i < getters.size(); ++i) {
        SCOPED_TRACE(i);
        m_Journal.withTexts = true;
        // Equal addresses mean that the front passes on the client's object and makes no copy of
        // the text.
        EXPECT_EQ(&getters[i].first(), getters[i].second) << "the client's own object";
        // From here the double answers null, though its member still holds a letter, so an empty
        // result must come from the front.
        m_Journal.withTexts = false;
        const qor::IString& text = getters[i].first();
        EXPECT_EQ(text.GetLength(), 0);
        EXPECT_NE(&text, getters[i].second);
        // The first getter fixes the address, and the other seven, wiki and business alike, have
        // to return the same object.
        if (!empty)
            empty = &text;
        EXPECT_EQ(&text, empty) << "one empty text serves every getter";
    }
    // After eight getters have handed it out, the empty text still has one reference, so returning
    // it does not add to the count and callers have nothing to give back.
    EXPECT_EQ(empty->GetRefCount(), 1);
}

TEST_F(ExternalInfoFrontTest, ClientsComeInOrderAndGoInReverseReleaseCancellingBothFirst)
{
    m_Journal.calls.clear();
    // A second front is made because SetUp has already cleared the entries of the first one's
    // construction.
    Front* other = new Front();
    EXPECT_EQ(m_Journal.calls, (std::vector<std::string>{"wiki made", "yelp made"}));
    m_Journal.calls.clear();
    // Deleting directly shows the destructor alone: the clients go in reverse order of their
    // making, and no cancel is journalled.
    delete other;
    EXPECT_EQ(m_Journal.calls, (std::vector<std::string>{"yelp gone", "wiki gone"}));

    m_Journal.calls.clear();
    // Release adds the two cancels, and both come before either client is destroyed, so neither
    // source is still working for the front when the first client goes.
    m_pFront->Release();
    // Keeps TearDown from releasing the front a second time.
    m_pFront = nullptr;
    EXPECT_EQ(m_Journal.calls, (std::vector<std::string>{"wiki CancelInfo", "yelp CancelInfo", "yelp gone", "wiki gone"}));
}

} // namespace ExternalInfoImpl_test
} // namespace
