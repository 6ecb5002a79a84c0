/*
 * Checks the icon handle classes without a database: the vtable order of their interface, the uids
 * they compute, their cached aspect ratio, and who owns and releases what. Small subclasses count
 * measurements, clones and destructions, so that sharing and caching can be told apart from
 * copying and computing again. An IconImpl carries a uid, a CProtofileIcon shares an image blob,
 * and a CIconContainer forwards to the icon in a holder that several containers can share. Where
 * containers hold icons, a fake SDK is set up first, because releases go through it.
 */
#include "Icon/IconTestSupport.h"
#include "support/AssertionLines.h"
#include "support/FakeSdk.h"
#include "support/PlatformFixture.h"
#include <Icon/BitmapImpl.h>
#include <Icon/IconContainer.h>
#include <Icon/IconImpl.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {
namespace IconHandles_test {

using namespace qortest::icons;
using icon::CIconContainer;
using icon::CProtofileIcon;
using icon::IconImpl;
using icon::IIconBase;
using Ratio = std::pair<float, float>;

// The vtable slot of a virtual member function (Itanium ABI: 1 + the slot's byte offset).
template <class M> long Slot(M member)
{
    // Mirrors the two words of a member pointer: the function word and the adjustment of the
    // object pointer. The adjustment is copied but not used.
    struct Rep {
        long ptr;
        long adj;
    } rep;
    static_assert(sizeof(M) == sizeof(Rep), "a pointer to member function is two words");
    std::memcpy(&rep, &member, sizeof rep);
    // With 8-byte pointers a function word of 17 means byte offset 16, which is slot 2.
    return (rep.ptr - 1) / long(sizeof(void*));
}

TEST(IconBaseSlots, QorIconOperationsThenTheSevenDowncasts)
{
    using B = IIconBase;
    // Callers built against this interface call by slot number, so inserting or reordering a
    // virtual function would send them to the wrong one. Append new ones after the last.
    EXPECT_EQ(Slot(&B::getPointerManagement), 2);
    EXPECT_EQ(Slot(&B::GetType), 3);
    EXPECT_EQ(Slot(&B::GetUid), 4);
    EXPECT_EQ(Slot(&B::Assign), 5);
    // Render has three overloads, and the cast picks the one whose slot is meant. The downcasts
    // below need it too, since each name also has a static version that takes an icon.
    EXPECT_EQ(Slot(static_cast<int (B::*)(qor::IBitmap&) const>(&B::Render)), 6);
    EXPECT_EQ(Slot(static_cast<int (B::*)(qor::IAdjustableBitmap&, const void*) const>(&B::Render)), 7);
    EXPECT_EQ(Slot(static_cast<int (B::*)(qor::IBitmap&, const void*) const>(&B::Render)), 8);
    EXPECT_EQ(Slot(&B::GetSize), 9);
    EXPECT_EQ(Slot(&B::GetAspectRatio), 10);
    EXPECT_EQ(Slot(&B::IsValid), 11);
    EXPECT_EQ(Slot(&B::Clone), 12);
    EXPECT_EQ(Slot(&B::Equals), 13);
    EXPECT_EQ(Slot(static_cast<const icon::StreamIconImpl* (B::*)() const>(&B::GetStreamIconImpl)), 14);
    EXPECT_EQ(Slot(static_cast<const IconImpl* (B::*)() const>(&B::GetIconImpl)), 15);
    EXPECT_EQ(Slot(static_cast<const CIconContainer* (B::*)() const>(&B::GetIconContainer)), 16);
    EXPECT_EQ(Slot(static_cast<const qorImpl::CLaneIcon* (B::*)() const>(&B::GetLaneIcon)), 17);
    EXPECT_EQ(Slot(static_cast<const qorImpl::CTurnAGIcon* (B::*)() const>(&B::GetAGIcon)), 18);
    EXPECT_EQ(Slot(static_cast<const qorImpl::CSignpostIcon* (B::*)() const>(&B::GetSignpostIcon)), 19);
    EXPECT_EQ(Slot(static_cast<const CProtofileIcon* (B::*)() const>(&B::GetProtofileIcon)), 20);
}

class IconHandlesTest : public qortest::PlatformTest {};

TEST_F(IconHandlesTest, DowncastsNameTheirOwnClassOnly)
{
    // Declared first and so destroyed last, when the containers below have already given back what
    // they hold.
    qortest::ScopedFakeSdk sdk; // which frees the container's clone
    const IconImpl database(5);
    const CProtofileIcon resource(PngIcon(4, 4), 1, 2, 3);
    const CIconContainer empty;
    const CIconContainer holding(database);
    // Expected answers of the downcasts. A container answers for itself and also passes on what
    // the held icon is, so the last row has both iconImpl and container set.
    struct Case {
        const char* name;
        const IIconBase* icon;
        bool iconImpl, protofile;
        const CIconContainer* container;
    };
    const Case cases[] = {
        {"database icon", &database, true, false, nullptr},
        {"resource icon", &resource, false, true, nullptr},
        {"empty container", &empty, false, false, &empty},
        {"container of a database icon: the held icon answers", &holding, true, false, &holding},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The static downcasts start from the public interface, as a caller with just a qor::IIcon
        // would.
        const qor::IIcon* api = c.icon;
        EXPECT_EQ(c.icon->GetType(), 0);
        EXPECT_EQ(c.icon->getPointerManagement(), 0);
        EXPECT_EQ(c.icon->GetRefCount(), 1);
        EXPECT_EQ(IIconBase::GetIconImpl(api) != nullptr, c.iconImpl);
        EXPECT_EQ(IIconBase::GetProtofileIcon(api) != nullptr, c.protofile);
        EXPECT_EQ(IIconBase::GetIconContainer(api), c.container);
        // The static form has to give the very pointer that the virtual member gives, not merely a
        // non-null one.
        EXPECT_EQ(IIconBase::GetIconImpl(api), c.icon->GetIconImpl());
        EXPECT_EQ(IIconBase::GetStreamIconImpl(api), nullptr);
        EXPECT_EQ(IIconBase::GetLaneIcon(api), nullptr);
        EXPECT_EQ(IIconBase::GetAGIcon(api), nullptr);
        EXPECT_EQ(IIconBase::GetSignpostIcon(api), nullptr);
    }
    EXPECT_EQ(IIconBase::GetIconImpl(&database), &database);
    EXPECT_EQ(IIconBase::GetProtofileIcon(&resource), &resource);
    // The icon taken out of the container and the container itself lead to the same object.
    EXPECT_EQ(IIconBase::GetIconImpl(holding.GetIcon()), holding.GetIconImpl());
    // The static forms accept a null icon and answer null, so callers need no check of their own.
    EXPECT_EQ(IIconBase::GetIconImpl(nullptr), nullptr);
    EXPECT_EQ(IIconBase::GetProtofileIcon(nullptr), nullptr);
    EXPECT_EQ(IIconBase::GetIconContainer(nullptr), nullptr);
}

TEST_F(IconHandlesTest, ResourceIconUidsByType)
{
    const std::string kCategory = "mainCategoryId <= CATEGORY_ID_MASK && subcategoryId <= CATEGORY_ID_MASK";
    // The blob source's uuid is 0x01000000_89ABCDEF: its low 27 bits are 0x1ABCDEF.
    const pz::Icon blob = IconOf(PngBytes(2, 2), pz::BlobData::eBlobPNG, 0x89ABCDEFu, 1);
    struct Case {
        unsigned char type;
        unsigned short category, subcategory;
        uint32 uid;
        bool asserted;
    };
    // Types 6, 7, 8, 11 and 12 take the low 27 bits of the blob's uuid and ignore the category.
    // Types 1, 2 and 4 pack category << 12 | subcategory: 12 and 34 give 0xC022. Type 10 shifts
    // the category by 16 and cuts to 27 bits, so 0x12345678 becomes 0x2345678. Category 4096
    // exceeds its 12 bits, which asserts but still yields a uid. Type 31 is the anonymous one with
    // no number.
    const Case cases[] = {
        {6, 9, 9, 0x31ABCDEFu, false},  {7, 0, 0, 0x39ABCDEFu, false},      {8, 0, 0, 0x41ABCDEFu, false},
        {11, 0, 0, 0x59ABCDEFu, false}, {12, 0, 0, 0x61ABCDEFu, false},     {10, 0x1234, 0x5678, 0x52345678u, false},
        {1, 12, 34, 0x0800C022u, false}, {2, 7, 0, 0x10007000u, false},     {4, 4095, 0, 0x20FFF000u, false},
        {1, 4096, 0, 0x09000000u, true}, {31, 0, 0, 0xF8000000u, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        // A new capture for each case, so that an assertion from an earlier row is not counted
        // again.
        qortest::ScopedCaptureLog log;
        const CProtofileIcon icon(blob, c.type, c.category, c.subcategory);
        EXPECT_EQ(uint32(icon.GetUid()), c.uid);
        const std::vector<std::string> lines = qortest::AssertionLines(log);
        EXPECT_EQ(lines.size(), c.asserted ? 1u : 0u);
        if (c.asserted && !lines.empty()) {
            // Compares the text behind the first bar. Without a bar, find gives npos, adding 1
            // wraps to 0, and the whole line is compared.
            EXPECT_EQ(lines[0].substr(lines[0].find('|') + 1), kCategory);
        }
    }
    // Every anonymous resource icon shares one uid: two of them are equal whatever their images.
    EXPECT_TRUE(CProtofileIcon(PngIcon(3, 3), 31, 0, 0).Equals(CProtofileIcon(PngIcon(9, 2), 31, 0, 0)));
    EXPECT_FALSE(CProtofileIcon().IsValid());
    // A default-constructed icon has the uid -1, all bits set, the same value that an empty
    // container reports.
    EXPECT_EQ(uint32(CProtofileIcon().GetUid()), 0xFFFFFFFFu);
}

TEST_F(IconHandlesTest, CountryFlagsPackTheirLetters)
{
    struct Case {
        const char* code;
        uint32 uid;
        std::vector<std::string> asserted;
    };
    // The first letter goes into the lowest byte: D, E, U are 0x44, 0x45, 0x55 and give 0x554544,
    // and type 3 adds 0x18000000. A code of the wrong length asserts but still gets a uid: a
    // missing letter counts as zero and a fourth is ignored.
    const Case cases[] = {
        {"DEU", 0x18554544u, {}},
        {"AUT", 0x18545541u, {}},
        {"DE", 0x18004544u, {"sIso3.GetLength() == 3"}},
        {"DEUX", 0x18554544u, {"sIso3.GetLength() == 3"}},
        // A last letter above 127 counts as a negative byte and reaches the type bits.
        {"DE\xC4", 0xFFC44544u, {"(countryIso3Number & ICON_ID_MASK) == countryIso3Number"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        qortest::ScopedCaptureLog log;
        const CProtofileIcon flag(PngIcon(3, 2), pz::StringA(c.code));
        EXPECT_EQ(uint32(flag.GetUid()), c.uid);
        std::vector<std::string> texts;
        for (const std::string& line : qortest::AssertionLines(log))
            texts.push_back(line.substr(line.find('|') + 1));
        // The whole list is compared, so an assertion too many, one missing or a different order
        // fails the case.
        EXPECT_EQ(texts, c.asserted);
    }
    const uint32 deu = uint32(CProtofileIcon(PngIcon(3, 2), pz::StringA("DEU")).GetUid());
    EXPECT_EQ(IconUidUtils::GetTypeFromIconUid(deu), 3u);
    // Unpacking strips the type bits and leaves the letters in the order in which they were
    // packed, the first one lowest.
    const uint32 letters = IconUidUtils::ExtractCountryIso3FromCountryFlagIconUid(deu);
    EXPECT_EQ(char(letters & 0xFF), 'D');
    EXPECT_EQ(char(letters >> 8 & 0xFF), 'E');
    EXPECT_EQ(char(letters >> 16 & 0xFF), 'U');
}

// An aspect-ratio icon of a set size that counts how often it is measured.
class Measured : public icon::IAspectRatioIcon {
public:
    // Size and validity are public and can be changed afterwards, which lets a test turn an
    // invalid icon into a valid one.
    Measured(int w, int h, bool valid = true) : m_Size{w, h}, m_bValid(valid) {}
    int GetUid() const override { return m_bValid ? 1 : -1; }
    int Render(qor::IBitmap&) const override { return 0; }
    // Counts first and then returns the size. The counter is mutable because GetSize is const.
    qor::SizeType<int> GetSize() const override { return ++m_nMeasured, m_Size; }
    bool IsValid() const override { return m_bValid; }
    qor::IIcon* Clone() const override { return new Measured(*this); }
    qor::SizeType<int> m_Size;
    bool m_bValid;
    mutable int m_nMeasured = 0;
};

// An icon answering a fixed aspect ratio.
class FixedRatio : public Measured {
public:
    // The base gets a valid 1 x 1 icon with uid 1. The ratio comes from the override, so neither
    // the size nor the cache of the base plays a part.
    explicit FixedRatio(Ratio ratio) : Measured(1, 1), m_Ratio(ratio) {}
    Ratio GetAspectRatio() const override { return m_Ratio; }
    Ratio m_Ratio;
};

TEST_F(IconHandlesTest, AspectRatioIsComputedOnceForValidIcons)
{
    struct Case {
        int w, h;
        bool valid;
        Ratio ratio;
        int measuredAfterTwo;
    };
    // The shorter side counts as 1 and the longer is given relative to it, so 100 x 50 is (2, 1)
    // and 50 x 100 is (1, 2). A 0 x 0 icon has nothing to divide by and gets (1, 1).
    const Case cases[] = {
        {100, 50, true, {2.0f, 1.0f}, 1},
        {50, 100, true, {1.0f, 2.0f}, 1},
        {30, 30, true, {1.0f, 1.0f}, 1},
        {0, 0, true, {1.0f, 1.0f}, 1},   // cached
        {100, 50, false, {1.0f, 1.0f}, 0}, // computed again: not even measured
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.valid ? "" : " invalid"));
        Measured icon(c.w, c.h, c.valid);
        EXPECT_EQ(icon.GetAspectRatio(), c.ratio);
        EXPECT_EQ(icon.GetAspectRatio(), c.ratio);
        // Two questions, at most one measurement: the second answer of a valid icon comes from the
        // cache.
        EXPECT_EQ(icon.m_nMeasured, c.measuredAfterTwo);
    }
    Measured later(100, 50, false);
    EXPECT_EQ(later.GetAspectRatio(), Ratio(1.0f, 1.0f));
    later.m_bValid = true;
    EXPECT_EQ(later.GetAspectRatio(), Ratio(2.0f, 1.0f)) << "an invalid icon's (1, 1) was not cached";

    // Assign takes the other's ratio, which is then kept; a NaN x factor counts as cached.
    Measured assigned(10, 40);
    // Its own 10 x 40 would give (1, 4), so the (3, 1) below can come from nowhere but the
    // assigned icon.
    assigned.Assign(FixedRatio({3.0f, 1.0f}));
    EXPECT_EQ(assigned.GetAspectRatio(), Ratio(3.0f, 1.0f));
    Measured nan(10, 40);
    // A cache that recognises "not yet computed" by comparing the x factor must not take NaN for
    // that state, or the icon would be measured again and lose the assigned value.
    nan.Assign(FixedRatio({std::numeric_limits<float>::quiet_NaN(), 5.0f}));
    const Ratio kept = nan.GetAspectRatio();
    EXPECT_TRUE(std::isnan(kept.first));
    EXPECT_EQ(kept.second, 5.0f);
    // Both ratios were handed over by Assign, so neither icon was ever asked for its size.
    EXPECT_EQ(assigned.m_nMeasured + nan.m_nMeasured, 0);

    // Resource icons measure their blob.
    EXPECT_EQ(CProtofileIcon(PngIcon(48, 12), 31, 0, 0).GetAspectRatio(), Ratio(4.0f, 1.0f));
    EXPECT_EQ(CProtofileIcon().GetAspectRatio(), Ratio(1.0f, 1.0f));
}

TEST_F(IconHandlesTest, DatabaseIconsCopyUidAndRatio)
{
    IconImpl a(0x28000001u);
    // The temporary is no database icon, yet its uid of 1 and its ratio are both taken over.
    a.Assign(FixedRatio({1.0f, 4.0f}));
    EXPECT_EQ(a.GetUid(), 1) << "Assign takes the other's uid";
    // Replaces the uid alone. The ratio from Assign stays, as the clone shows below.
    a.Set(0x28000002u);
    EXPECT_EQ(uint32(a.GetUid()), 0x28000002u);
    qor::IIcon* clone = a.Clone();
    ASSERT_NE(clone, nullptr);
    // A clone starts with a reference of its own, which belongs to the caller. That is why it can
    // be deleted directly.
    EXPECT_EQ(clone->GetRefCount(), 1);
    EXPECT_EQ(uint32(clone->GetUid()), 0x28000002u);
    EXPECT_EQ(clone->GetAspectRatio(), Ratio(1.0f, 4.0f));
    delete clone;
    // Without an icon service a database icon measures 50 x 50, so (1, 1).
    EXPECT_EQ(IconImpl(3).GetSize(), (qor::SizeType<int>{50, 50}));
    EXPECT_EQ(IconImpl(3).GetAspectRatio(), Ratio(1.0f, 1.0f));
    // The uid with all bits set is what marks a database icon as invalid.
    EXPECT_FALSE(IconImpl(0xFFFFFFFFu).IsValid());
}

TEST_F(IconHandlesTest, ResourceIconCopiesShareTheBlobAndMovesEmptyTheSource)
{
    const CProtofileIcon wide(PngIcon(100, 50), 1, 1, 0);
    const CProtofileIcon tall(IconOf(PngBytes(50, 100), pz::BlobData::eBlobPNG, 99), 1, 2, 0);
    ASSERT_EQ(wide.GetAspectRatio(), Ratio(2.0f, 1.0f));

    CProtofileIcon copy(wide);
    // Equal uuids show that both icons refer to the same blob.
    EXPECT_EQ(copy.GetUuid(), wide.GetUuid());
    EXPECT_EQ(copy.GetAspectRatio(), Ratio(2.0f, 1.0f));
    // The reference count belongs to the handle and is not copied along with its contents.
    EXPECT_EQ(copy.GetRefCount(), 1);

    // Assignment shares the blob and the uid; the target's aspect cache stays.
    copy = tall;
    EXPECT_EQ(copy.GetUuid(), tall.GetUuid());
    EXPECT_EQ(copy.GetUid(), tall.GetUid());
    EXPECT_EQ(copy.GetSize(), (qor::SizeType<int>{50, 100}));
    // The size is now 50 x 100, which measured afresh would be (1, 2). The answer is still the (2,
    // 1) cached two checks earlier, so code that needs the new ratio must not rely on plain
    // assignment.
    EXPECT_EQ(copy.GetAspectRatio(), Ratio(2.0f, 1.0f));

    CProtofileIcon source(tall);
    CProtofileIcon moved(std::move(source));
    EXPECT_TRUE(moved.IsValid());
    EXPECT_EQ(moved.GetUid(), tall.GetUid());
    EXPECT_FALSE(source.IsValid()); // NOLINT: the moved-from state is what is tested
    EXPECT_EQ(source.GetUuid(), 0u);
    CProtofileIcon target;
    // Move assignment has to empty its source just as the move constructor does, so that the blob
    // has a single new owner here.
    target = std::move(moved);
    EXPECT_TRUE(target.IsValid());
    EXPECT_EQ(target.GetUid(), tall.GetUid());
    EXPECT_FALSE(moved.IsValid());

    // Clone shares the blob and keeps uid and cache; Assign from another kind drops the blob.
    std::unique_ptr<qor::IIcon> clone(wide.Clone());
    ASSERT_TRUE(IIconBase::GetProtofileIcon(clone.get()));
    EXPECT_EQ(IIconBase::GetProtofileIcon(clone.get())->GetUuid(), wide.GetUuid());
    EXPECT_EQ(clone->GetAspectRatio(), Ratio(2.0f, 1.0f));
    CProtofileIcon assigned;
    assigned.Assign(tall);
    EXPECT_TRUE(assigned.IsValid());
    EXPECT_EQ(assigned.GetAspectRatio(), Ratio(1.0f, 2.0f));
    // A database icon brings a uid but no blob. The target takes the 7 and becomes invalid, even
    // though it held an image before.
    assigned.Assign(IconImpl(7));
    EXPECT_EQ(assigned.GetUid(), 7);
    EXPECT_FALSE(assigned.IsValid());
}

// A database icon that counts its clones and its destruction.
class Counted : public IconImpl {
public:
    // Both counters belong to the test and have to outlive the icon and its clones, which write to
    // them on destruction.
    Counted(unsigned uid, int* clones, int* gone) : IconImpl(uid), m_pClones(clones), m_pGone(gone) {}
    ~Counted() override { ++*m_pGone; }
    // Counts, then passes the same counters to the new icon, so the destruction of a clone shows
    // up in the same total as that of the original.
    qor::IIcon* Clone() const override { return ++*m_pClones, new Counted(unsigned(GetUid()), m_pClones, m_pGone); }
    // A value that no other Render here returns, so receiving it proves that the call was
    // forwarded to this icon.
    int Render(qor::IBitmap&) const override { return 42; }
    int* m_pClones;
    int* m_pGone;
};

// An icon of which no copy can be made.
class Unclonable : public IconImpl {
public:
    // A valid uid, so that a failure to assign this icon can come from the missing clone alone.
    Unclonable() : IconImpl(6) {}
    qor::IIcon* Clone() const override { return nullptr; }
};

TEST_F(IconHandlesTest, AnEmptyContainerIsNoIcon)
{
    const CIconContainer empty;
    qortest::icons::TestBitmap bitmap(4, 4, 3, 1, 32);
    // Wraps the same bitmap, so that all three Render overloads aim at one target and its counter
    // covers them together.
    icon::CAdjustableBitmapImpl adjustable(bitmap);
    EXPECT_EQ(uint32(empty.GetUid()), 0xFFFFFFFFu);
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(empty.GetSize(), (qor::SizeType<int>{0, 0}));
    EXPECT_EQ(empty.GetAspectRatio(), Ratio(1.0f, 1.0f));
    EXPECT_EQ(empty.Render(bitmap), -11);
    EXPECT_EQ(empty.Render(bitmap, nullptr), -11);
    EXPECT_EQ(empty.Render(adjustable, nullptr), -11);
    EXPECT_EQ(empty.GetType(), 0);
    // Even with nothing inside, a container still identifies itself, while the downcast to the
    // held icon gives null.
    EXPECT_EQ(empty.GetIconContainer(), &empty);
    EXPECT_EQ(empty.GetIconImpl(), nullptr);
    // The refusal with -11 comes before the target is touched.
    EXPECT_EQ(bitmap.m_nBegun, 0);
}

TEST_F(IconHandlesTest, ContainerSharesOneHolderAndReleasesOnce)
{
    qortest::ScopedFakeSdk sdk;
    int clones = 0, gone = 0;
    // The container takes over this reference, so the test must not delete the icon. The raw
    // pointer is kept for comparisons and is invalid once the inner scope ends.
    auto* held = new Counted(0x28000009u, &clones, &gone);
    {
        // The pointer constructor takes ownership without cloning, unlike the reference
        // constructor used further down.
        CIconContainer container(held);
        EXPECT_EQ(held->GetRefCount(), 1) << "the caller's reference is taken over";
        std::unique_ptr<qor::IIcon> clone(container.Clone());
        ASSERT_TRUE(IIconBase::GetIconContainer(clone.get()));
        EXPECT_EQ(IIconBase::GetIconContainer(clone.get())->GetIcon(), held);
        EXPECT_EQ(clones, 0) << "a clone shares the holder, never the icon";
        EXPECT_EQ(uint32(clone->GetUid()), 0x28000009u);
        TestBitmap bitmap(2, 2, 3, 1, 32);
        // The call goes from the cloned container through the shared holder to the counting icon.
        EXPECT_EQ(clone->Render(bitmap), 42);
        EXPECT_EQ(IIconBase::GetIconImpl(clone.get()), held);

        CIconContainer copy(container);
        CIconContainer shared;
        shared.Assign(copy);
        EXPECT_EQ(shared.GetIcon(), held) << "another container's holder is shared";
        EXPECT_EQ(clones, 0);
        // This is not a container, so its clone goes into a new holder. The held icon survives
        // because container, copy and clone still share the old one.
        shared.Assign(IconImpl(4));
        EXPECT_EQ(shared.GetUid(), 4);
        EXPECT_EQ(gone, 0);
    }
    EXPECT_EQ(gone, 1) << "the last share released the icon";
    EXPECT_EQ(sdk->m_Released, 2) << "the held icon and the clone of IconImpl(4)";

    // A reference holds a clone; replacing it releases the old one.
    Counted original(0x28000001u, &clones, &gone);
    // The original lives on the stack and keeps its own lifetime, so the container has to hold a
    // clone.
    CIconContainer byValue(original);
    EXPECT_EQ(clones, 1);
    EXPECT_NE(byValue.GetIcon(), &original);
    byValue.SetIcon(nullptr);
    // One from the shared icon above and one from the clone just dropped. The original is still
    // alive and not counted.
    EXPECT_EQ(gone, 2);
    EXPECT_FALSE(byValue.IsValid());
    EXPECT_EQ(sdk->m_Released, 3);

    // A holder handed in is shared as it is; an icon that cannot be cloned leaves the container empty.
    const CIconContainer first(new IconImpl(8));
    // Both containers now have the same holder and therefore the same icon, with no clone in
    // between.
    const CIconContainer second(first.GetHolder());
    EXPECT_EQ(second.GetIcon(), first.GetIcon());
    CIconContainer refused(new IconImpl(9));
    // The container held icon 9 before this. After the failure it reports the uid of an empty
    // container, so the old icon is not kept as a fallback, and a caller has to check the result.
    EXPECT_EQ(refused.Assign(Unclonable()), -14);
    EXPECT_FALSE(refused.IsValid());
    EXPECT_EQ(uint32(refused.GetUid()), 0xFFFFFFFFu);
}

} // namespace IconHandles_test
} // namespace
