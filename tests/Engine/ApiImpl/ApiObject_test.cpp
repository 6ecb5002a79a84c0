#include "support/FakeSdk.h"
#include "support/PlatformFixture.h"
#include <API/ApiObject.h>
#include <API/Landmark.h>
#include <API/List.h>
#include <API/StdString.h>
#include <API/String.h>
#include <Engine/ApiImpl/CString.h>

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace {
namespace ApiObject_test {

namespace apiprobe {

// A copyable, non-shared kind of object whose Assign can be made to throw.
class IProbeItem : public qor::ICopyable {
public:
    virtual ~IProbeItem() = default;
    virtual int Assign(const IProbeItem& other) = 0;
    virtual void Release() = 0;
    int m_Value = 0;
    bool m_bThrowOnCopy = false;
};

int g_ProbeReleases = 0;

class ProbeItem : public IProbeItem {
public:
    // The text's copy is the part that can run out of memory: -14 then.
    int Assign(const IProbeItem& other) override
    {
        if (other.m_bThrowOnCopy)
            throw std::runtime_error("copy refused");
        m_Value = other.m_Value;
        return m_Text.Assign(static_cast<const ProbeItem&>(other).m_Text);
    }
    void Release() override
    {
        ++g_ProbeReleases;
        delete this;
    }
    qorImpl::CString m_Text;
};

// The SDK has no factory for the probe: handles find this one beside the interface.
int ProduceWith(qor::ISdk&, IProbeItem*& out)
{
    out = new ProbeItem();
    return 0;
}

class ProbeHandle : public qor::ApiObject<IProbeItem, false> {
public:
    using ApiObject::ApiObject;
    ProbeHandle() = default;
};

// An IShared object that tells when it is destroyed.
class ReleaseProbe : public qor::IShared {
public:
    ReleaseProbe(int management, bool* destroyed) : m_Management(management), m_pDestroyed(destroyed) {}
    ~ReleaseProbe() override { *m_pDestroyed = true; }
    int getPointerManagement() const override { return m_Management; }

private:
    int m_Management;
    bool* m_pDestroyed;
};

} // namespace apiprobe

namespace {

using qortest::ScopedFakeSdk;

std::u16string Text(const qor::IString& s) { return std::u16string(s.GetData(), static_cast<size_t>(s.GetLength())); }
std::u16string Text(const qor::String& s) { return Text(*s); }

class ApiHandleTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        // Defaults made without an SDK live on; each test starts without them.
        qor::String::reset_default();
        qor::List<int>::reset_default();
        qor::TypedApiError<int>::apiError = 0;
        qortest::PlatformTest::TearDown();
    }
};

struct ReleaseCase {
    int management;
    bool withSdk;
    bool destroyed;
    int sdkReleases;
};

TEST_F(ApiHandleTest, LastReleaseFollowsPointerManagement)
{
    const ReleaseCase cases[] = {
        {0, true, true, 1}, {0, false, false, 0}, {1, true, true, 0}, {1, false, true, 0}, {7, true, false, 0},
    };
    for (const ReleaseCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "management " << c.management << " sdk " << c.withSdk);
        qortest::FakeSdk sdk;
        qor::SDKPtr = c.withSdk ? &sdk : nullptr;
        bool destroyed = false;
        auto* probe = new apiprobe::ReleaseProbe(c.management, &destroyed);
        probe->AddRef();
        probe->Release();
        EXPECT_FALSE(destroyed);
        probe->Release();
        EXPECT_EQ(destroyed, c.destroyed);
        EXPECT_EQ(sdk.m_Released, c.sdkReleases);
        if (!destroyed) {
            // The count stays at 0: a further release hands nothing on again.
            EXPECT_EQ(probe->GetRefCount(), 0);
            probe->Release();
            EXPECT_EQ(sdk.m_Released, 0);
            delete probe;
        }
        qor::SDKPtr = nullptr;
    }
}

TEST_F(ApiHandleTest, GetCopiesSharedObjectBeforeChange)
{
    ScopedFakeSdk sdk;
    qor::String a(u"abc");
    qor::String b = a;
    ASSERT_EQ(a.getConst(), b.getConst());
    EXPECT_EQ(a->GetRefCount(), 2);

    b.get()->AppendString(u"d", -1);
    EXPECT_EQ(Text(a), u"abc");
    EXPECT_EQ(Text(b), u"abcd");
    EXPECT_NE(a.getConst(), b.getConst());
    EXPECT_EQ(a->GetRefCount(), 1);
    // Sole owner: no further copy.
    const qor::IString* own = b.getConst();
    EXPECT_EQ(b.get(), own);

    // The default is never written through.
    qor::String empty;
    ASSERT_TRUE(empty.isDefault());
    empty.get()->AppendString(u"x", -1);
    EXPECT_FALSE(empty.isDefault());
    EXPECT_EQ(qor::String()->GetLength(), 0);
}

// A string copy that cannot take the text is no copy: the handle that asked keeps what it held,
// and the last result is -14, also when the default has to be made in its place only now.
TEST_F(ApiHandleTest, StringCopiesWithoutRoomForTheTextAnswerMinus14)
{
    ScopedFakeSdk sdk;
    const std::u16string text(200, u'a');
    const std::string utf8(200, 'b');
    qor::String a(text.c_str());
    qor::String b = a;
    const qorImpl::CString borrowed(text.c_str(), -1);
    qor::String::reset_default();
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(256));
        qor::TypedApiError<int>::apiError = 0;
        EXPECT_EQ(b.get(), nullptr);
        EXPECT_EQ(qor::TypedApiError<int>::apiError, -14);

        qor::TypedApiError<int>::apiError = 0;
        b.assign(utf8.c_str());
        EXPECT_EQ(qor::TypedApiError<int>::apiError, -14);
        EXPECT_EQ(b.getConst(), a.getConst());

        qor::TypedApiError<int>::apiError = 0;
        const qor::ApiRef<qor::String> lent(&borrowed);
        const qor::String copy(lent);
        EXPECT_TRUE(copy.isDefault());
        EXPECT_EQ(qor::TypedApiError<int>::apiError, -14);

        // The sole owner assigns in place: refused, it keeps its text.
        qor::String own(u"own");
        qor::TypedApiError<int>::apiError = 0;
        own.assign(utf8.c_str());
        EXPECT_EQ(qor::TypedApiError<int>::apiError, -14);
        EXPECT_EQ(Text(own), u"own");
        EXPECT_GT(faults.Refused(), 0u);
    }
    EXPECT_EQ(Text(a), text);
    EXPECT_EQ(a->GetRefCount(), 2);
}

TEST_F(ApiHandleTest, MovedFromShareableHoldsDefaultNonShareableNull)
{
    ScopedFakeSdk sdk;
    qor::String a(u"moved");
    qor::String b(std::move(a));
    EXPECT_TRUE(a.isDefault());
    EXPECT_EQ(Text(b), u"moved");

    apiprobe::g_ProbeReleases = 0;
    {
        apiprobe::ProbeHandle p;
        ASSERT_NE(p.get(), nullptr);
        apiprobe::ProbeHandle q(std::move(p));
        EXPECT_EQ(p.get(), nullptr);
        EXPECT_NE(q.get(), nullptr);
        EXPECT_FALSE(q.isDefault());
    }
    EXPECT_EQ(apiprobe::g_ProbeReleases, 1);
}

TEST_F(ApiHandleTest, NonShareableCopyIsOwnAndFreedWhenAssignThrows)
{
    ScopedFakeSdk sdk;
    apiprobe::g_ProbeReleases = 0;
    apiprobe::ProbeHandle source;
    source->m_Value = 7;
    apiprobe::ProbeHandle copy(source);
    ASSERT_NE(copy.get(), source.get());
    EXPECT_EQ(copy->m_Value, 7);

    source->m_bThrowOnCopy = true;
    EXPECT_THROW(apiprobe::ProbeHandle failed(source), std::runtime_error);
    EXPECT_EQ(apiprobe::g_ProbeReleases, 1);
}

// Each allocation of a copy refused in turn: the copy is whole, or there is none, its object freed
// and -14 the last result.
TEST_F(ApiHandleTest, NonShareableCopyShortOfMemoryIsNoCopy)
{
    ScopedFakeSdk sdk;
    const std::u16string text(300, u'm');
    apiprobe::ProbeHandle source;
    source->m_Value = 7;
    auto* item = static_cast<apiprobe::ProbeItem*>(source.get());
    ASSERT_EQ(item->m_Text.Assign(text.c_str(), -1), 0);
    unsigned none = 0;
    for (uint64 k = 1;; ++k) {
        apiprobe::g_ProbeReleases = 0;
        qor::TypedApiError<int>::apiError = 0;
        uint64 refused = 0;
        {
            apiprobe::ProbeHandle copy;
            {
                qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
                copy = apiprobe::ProbeHandle(*item);
                refused = faults.Refused();
            }
            if (copy.get()) {
                EXPECT_EQ(copy->m_Value, 7) << "allocation " << k;
                EXPECT_EQ(Text(static_cast<apiprobe::ProbeItem*>(copy.get())->m_Text), text) << "allocation " << k;
                EXPECT_EQ(apiprobe::g_ProbeReleases, 1) << "allocation " << k; // the empty one it replaced
            } else {
                ++none;
                EXPECT_EQ(qor::TypedApiError<int>::apiError, -14) << "allocation " << k;
                EXPECT_EQ(apiprobe::g_ProbeReleases, 2) << "allocation " << k;
            }
        }
        if (refused == 0) {
            EXPECT_EQ(qor::TypedApiError<int>::apiError, 0);
            break;
        }
        ASSERT_LT(k, 100u);
    }
    EXPECT_GE(none, 1u);
}

TEST_F(ApiHandleTest, ApiRefBorrowsWithoutCountingAndCopiesAreOwn)
{
    ScopedFakeSdk sdk;
    qor::String lender(u"lent");
    const qor::IString* lent = lender.getConst();
    {
        qor::ApiRef<qor::String> ref(lent);
        EXPECT_EQ(lent->GetRefCount(), 1);
        EXPECT_FALSE(ref.isShareable());
        qor::String copy(ref);
        EXPECT_NE(copy.getConst(), lent);
        EXPECT_EQ(Text(copy), u"lent");
        EXPECT_EQ(lent->GetRefCount(), 1);
    }
    EXPECT_EQ(lent->GetRefCount(), 1);
    EXPECT_EQ(Text(lender), u"lent");

    const qor::String probe;
    const int before = probe->GetRefCount();
    {
        qor::ApiRef<qor::String> none(nullptr);
        EXPECT_TRUE(none.isDefault());
        EXPECT_EQ(probe->GetRefCount(), before + 1);
    }
    EXPECT_EQ(probe->GetRefCount(), before);
}

TEST_F(ApiHandleTest, DefaultRegisteredOnceAndRenewedAfterReset)
{
    ScopedFakeSdk sdk;
    // A default an earlier test made (without an SDK to register with) would be taken as it is;
    // given up while an SDK exists, it is freed.
    qor::String::reset_default();
    qor::String a, b;
    ASSERT_TRUE(a.isDefault());
    EXPECT_EQ(a.getConst(), b.getConst());
    EXPECT_EQ(sdk->m_Cleanups.size(), 1u);

    qor::String::reset_default();
    qor::String c;
    EXPECT_NE(c.getConst(), a.getConst());
    EXPECT_EQ(a->GetLength(), 0);
    EXPECT_FALSE(a.isDefault());
    EXPECT_EQ(sdk->m_Cleanups.size(), 2u);
}

// A fake SDK that no one cleans up by hand still gives up the defaults made through it as it
// goes, so that the next SDK's empty handles hold objects of its own and not a freed one's.
TEST_F(ApiHandleTest, ADefaultMadeThroughAFakeSdkGoesWithIt)
{
    {
        qortest::FakeSdk first;
        qor::SDKPtr = &first;
        const qor::Landmark empty;
        ASSERT_TRUE(empty.isDefault());
        EXPECT_EQ(first.m_Produced, 1);
        qor::SDKPtr = nullptr;
    }
    EXPECT_EQ(qor::Landmark::peek_default(), nullptr);
    EXPECT_EQ(qor::SDKPtr, nullptr) << "the SDK that was current before is current again";

    qortest::FakeSdk second;
    qor::SDKPtr = &second;
    {
        const qor::Landmark empty;
        EXPECT_TRUE(empty.isDefault());
        EXPECT_EQ(second.m_Produced, 1) << "the default is made again, by this SDK";
    }
    second.RunCleanups();
    qor::SDKPtr = nullptr;
}

TEST_F(ApiHandleTest, WithoutSdkStringsAreStandaloneOtherHandlesNull)
{
    ASSERT_EQ(qor::SDKPtr, nullptr);
    qor::String empty;
    ASSERT_NE(empty.getConst(), nullptr);
    EXPECT_EQ(empty->getPointerManagement(), 1);
    EXPECT_EQ(empty->GetLength(), 0);
    qor::String text("h\xC3\xA9");
    EXPECT_EQ(Text(text), u"h\u00e9");
    qor::String copy = text;
    copy.assign("x");
    EXPECT_EQ(Text(text), u"h\u00e9");
    EXPECT_EQ(Text(copy), u"x");

    qor::List<int> list;
    EXPECT_EQ(list.getConst(), nullptr);
}

TEST_F(ApiHandleTest, FormatStringMakesANewStringOnlyWithTheSdk)
{
    const qor::String standaloneFormat(u"n=%d");
    EXPECT_EQ(qor::String::formatString(standaloneFormat, 5)->GetLength(), 0);
    qor::String::reset_default();

    ScopedFakeSdk sdk;
    const qor::String format(u"n=%d");
    const qor::String text = qor::String::formatString(format, 5);
    EXPECT_EQ(Text(text), u"n=5");
    EXPECT_EQ(qor::String()->GetLength(), 0);
}

TEST_F(ApiHandleTest, SdkObjectReleasedAfterSdkIsGoneIsNotFreed)
{
    qor::IString* kept = nullptr;
    {
        ScopedFakeSdk sdk;
        qor::String s(u"kept");
        kept = s.get();
        kept->AddRef();
    }
    kept->Release();
    EXPECT_EQ(kept->GetRefCount(), 0);
    EXPECT_EQ(std::u16string(kept->GetData()), u"kept");
    delete kept;
}

TEST_F(ApiHandleTest, ProduceResultsAreRecordedNeverThrown)
{
    ScopedFakeSdk sdk;
    qor::TypedApiError<int>::useExceptions = true;
    const qor::String source(u"src");
    const qor::String fallback;

    sdk->m_Result = 3;
    qor::IString* copy = qor::ApiFactory<qor::IString>(*source);
    EXPECT_EQ(qor::TypedApiError<int>::apiError, 0);
    EXPECT_EQ(std::u16string(copy->GetData()), u"src");
    copy->Release();

    // A negative result skips Assign.
    sdk->m_Result = -14;
    copy = qor::ApiFactory<qor::IString>(*source);
    EXPECT_EQ(qor::TypedApiError<int>::apiError, -14);
    EXPECT_EQ(copy->GetLength(), 0);
    copy->Release();

    // Nothing made: the handle falls back to the default.
    sdk->m_bFail = true;
    qor::String failed(u"x");
    EXPECT_TRUE(failed.isDefault());
    EXPECT_EQ(qor::TypedApiError<int>::apiError, -14);
    qor::TypedApiError<int>::useExceptions = false;
}

} // namespace

} // namespace ApiObject_test
} // namespace
