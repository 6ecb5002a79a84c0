// The landmark category: its initial state, its copy through the getters, its icon as a clone, its
// slots and the category body with its refusal of other versions; and the landmark position.
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/FakeSdkFixture.h"
#include "support/FakeSdkServices.h"
#include "support/StreamBytes.h"
#include "support/VtableSlot.h"
#include <Engine/ApiImpl/LandmarkCategoryImpl.h>
#include <Engine/ApiImpl/LandmarkPositionImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Icon/IconImpl.h>
#include <Icon/IconService.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace LandmarkCategoryImpl_test {

using qorImpl::CLandmarkCategory;
using qorImpl::CString;
using qortest::SlotOf;

std::string Utf8(const qor::IString& s) { return s.ConvertToString(0, -1); }
// 0xFFFFFFFF stands for "no icon held", so a missing icon fails a comparison instead of being
// dereferenced. An icon that is held but has that uid gives the same number, so the Body test
// looks at the icon object itself after a read.
unsigned IconUid(const CLandmarkCategory& c)
{
    const qor::IIcon* held = c.GetIcon().GetIcon();
    return held ? unsigned(held->GetUid()) : 0xFFFFFFFFu;
}

// Answers each getter from fixed values and notes the order in which it is asked.
class NotingCategory : public qor::ILandmarkCategory {
public:
    int Assign(const qor::ILandmarkCategory&) override { return 0; }
    int GetId() const override { return Noted("id", 10004); }
    const qor::IString& GetName() const override { return Noted("name", m_name); }
    void SetName(const qor::IString&) override {}
    const qor::IIcon& GetIcon() const override { return Noted("icon", m_icon); }
    void SetIcon(const qor::IIcon&) override {}
    int GetLandmarkStoreId() const override { return Noted("store", -11); }

    // Hands back the very reference it was given, so GetName and GetIcon can return the members
    // m_name and m_icon through it. Plain integers pick the overload below, which matches equally
    // well and is preferred because it is no template.
    template <class T> const T& Noted(const char* what, const T& value) const
    {
        m_asked.push_back(what);
        return value;
    }
    int Noted(const char* what, int value) const
    {
        m_asked.push_back(what);
        return value;
    }
    CString m_name{u"Cafés", -1};
    icon::IconImpl m_icon{42};
    // Mutable because the getters that append to it are const.
    mutable std::vector<std::string> m_asked;
};

// An icon service that knows the id 5 alone: HasIcon answers 0 for it and -11 for any other id.
// The Body test relies on this to see one id written as it is and another replaced.
class KnownIcons : public icon::Service {
public:
    KnownIcons() : icon::Service(&qorImpl::SDK::CreateIconFromIconUid) {}
    int HasIcon(int id) const override { return id == 5 ? 0 : -11; }
};

class LandmarkCategory : public qortest::FakeSdkTest {};

TEST_F(LandmarkCategory, NewAndStoreId)
{
    CLandmarkCategory c;
    EXPECT_EQ(c.GetId(), -1);
    EXPECT_EQ(Utf8(c.GetName()), "");
    EXPECT_EQ(c.GetIcon().GetIcon(), nullptr) << "no icon";
    EXPECT_EQ(c.GetLandmarkStoreId(), -11);
    c.m_nLandmarkStoreId = 0x08000005;
    EXPECT_EQ(c.GetLandmarkStoreId(), 0x08000005);
}

TEST_F(LandmarkCategory, AssignThroughTheGetters)
{
    NotingCategory source;
    CLandmarkCategory copy;
    // A store id set beforehand shows that Assign overwrites the target's value and does not
    // merely leave a default in place.
    copy.m_nLandmarkStoreId = 0x08000005;
    EXPECT_EQ(copy.Assign(source), 0);
    // The comparison covers the order and the number of calls: each getter is asked once, name and
    // icon before id and store. An Assign that reads the source's fields directly, or asks a
    // getter twice, fails here.
    EXPECT_EQ(source.m_asked, (std::vector<std::string>{"name", "icon", "id", "store"}));
    EXPECT_EQ(Utf8(copy.GetName()), "Cafés");
    EXPECT_EQ(copy.GetId(), 10004);
    EXPECT_EQ(IconUid(copy), 42u);
    // Changing the source's icon after the copy tells a clone from a shared icon: a shared one
    // would now report 43.
    source.m_icon.Set(43);
    EXPECT_EQ(IconUid(copy), 42u) << "a clone, not the source's icon";
    // The store id of a category without store is taken as the getter reports it.
    EXPECT_EQ(copy.m_nLandmarkStoreId, -11);
    EXPECT_EQ(copy.GetLandmarkStoreId(), -11);

    CLandmarkCategory storeless, again;
    again.Assign(storeless);
    EXPECT_EQ(again.m_nLandmarkStoreId, -11);
    EXPECT_EQ(again.GetLandmarkStoreId(), -11);
}

TEST_F(LandmarkCategory, SetIconKeepsAClone)
{
    icon::IconImpl icon(7);
    CLandmarkCategory c;
    c.SetIcon(icon);
    // The caller's icon changes after SetIcon, and the category must still report 7.
    icon.Set(8);
    EXPECT_EQ(IconUid(c), 7u);
    CLandmarkCategory d;
    // GetIcon returns a container around the held icon. Given such a container, SetIcon takes over
    // the icon inside, so c and d end up with the same pointer; a plain IconImpl, as above, is
    // cloned.
    d.SetIcon(c.GetIcon());
    EXPECT_EQ(IconUid(d), 7u);
    EXPECT_EQ(d.GetIcon().GetIcon(), c.GetIcon().GetIcon()) << "a container's icon is shared, not wrapped again";
}

TEST_F(LandmarkCategory, SlotsInTheirOrder)
{
    using C = CLandmarkCategory;
    // Expected positions in the virtual table, with the first method of each interface at slot 3.
    // Reordering, inserting or removing a virtual method shifts the numbers of those behind it.
    // GetLandmark needs the cast because it also has a non-const overload, and the cast names the
    // const one.
    const struct {
        size_t slot, expected;
        const char* name;
    } slots[] = {
        {SlotOf(&C::Assign), 3, "Assign"},         {SlotOf(&C::GetId), 4, "GetId"},
        {SlotOf(&C::GetName), 5, "GetName"},       {SlotOf(&C::SetName), 6, "SetName"},
        {SlotOf(&C::GetIcon), 7, "GetIcon"},       {SlotOf(&C::SetIcon), 8, "SetIcon"},
        {SlotOf(&C::GetLandmarkStoreId), 9, "GetLandmarkStoreId"},
        {SlotOf(&qorImpl::CLandmarkPosition::Assign), 3, "position Assign"},
        {SlotOf(static_cast<const qorImpl::CLandmark& (qorImpl::CLandmarkPosition::*)() const>(
             &qorImpl::CLandmarkPosition::GetLandmark)),
         4, "position GetLandmark"},
        {SlotOf(&qorImpl::CLandmarkPosition::GetDistance), 5, "position GetDistance"},
    };
    for (const auto& s : slots)
        EXPECT_EQ(s.slot, s.expected) << s.name;
}

TEST_F(LandmarkCategory, Body)
{
    qortest::ScopedRegistry registry;
    KnownIcons icons;
    registry.Lend(registry.m_pIconService, static_cast<icon::Service*>(&icons));
    // A written body is a zero version byte and the icon uid in four bytes, lowest byte first: 5
    // becomes 00, then 05 00 00 00. Uid 6 is unknown to the icon service and is written as FF FF
    // FF FF, just like a category without an icon. In this table 0xFFFFFFFF means that SetIcon is
    // not called at all.
    const struct {
        unsigned icon;
        const char* bytes;
    } written[] = {{5, "00 05 00 00 00"}, {6, "00 FF FF FF FF"}, {0xFFFFFFFFu, "00 FF FF FF FF"}};
    for (const auto& w : written) {
        SCOPED_TRACE(w.icon);
        CLandmarkCategory c;
        if (w.icon != 0xFFFFFFFFu)
            c.SetIcon(icon::IconImpl(w.icon));
        pz::BinMem mem;
        ASSERT_TRUE(c.WriteBody(mem));
        EXPECT_EQ(qortest::Hex(mem), w.bytes);
    }

    for (const char* body : {"00 05 00 00 00", "00 FF FF FF FF"}) {
        SCOPED_TRACE(body);
        CLandmarkCategory c;
        pz::BinMem mem;
        qortest::Fill(mem, qortest::BytesOfHex(body));
        ASSERT_TRUE(c.ReadBody(mem));
        // Reading FF FF FF FF does not leave the category without an icon: it holds an IconImpl
        // whose uid is 0xFFFFFFFF. That differs from a new category, whose inner icon is null.
        const icon::IconImpl* read = icon::IIconBase::GetIconImpl(c.GetIcon().GetIcon());
        ASSERT_NE(read, nullptr) << "a database icon of the id, none included";
        EXPECT_EQ(unsigned(read->GetUid()), std::string(body) == "00 05 00 00 00" ? 5u : 0xFFFFFFFFu);
    }
}

TEST_F(LandmarkCategory, ABodyOfAnotherVersionIsRefused)
{
    CLandmarkCategory c;
    // Name, icon and id get values that differ from the defaults, so that a refused read which had
    // reset or partly filled the category would show.
    c.SetName(CString(u"Kept", -1));
    c.SetIcon(icon::IconImpl(9));
    c.m_nId = 10001;
    // The capture has to be in place before ReadBody, since the refusal is reported through the
    // log as well as by the return value.
    qortest::ScopedCaptureLog log;
    pz::BinMem mem;
    qortest::Fill(mem, qortest::BytesOfHex("01 05 00 00 00"));
    EXPECT_FALSE(c.ReadBody(mem));
    const std::vector<std::string> lines = qortest::AssertionLines(log, true);
    // Stops the test unless there is exactly one line, which makes the access to lines[0] below
    // valid.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("|false|LandmarkImpl:778"), std::string::npos) << lines[0];
    EXPECT_EQ(Utf8(c.GetName()), "Kept");
    EXPECT_EQ(IconUid(c), 9u);
    EXPECT_EQ(c.GetId(), 10001);

    // The version byte is right this time, but two of the four uid bytes are missing. The read
    // fails and the old icon 9 stays, so the uid must be read completely before the icon is
    // replaced.
    pz::BinMem cut;
    qortest::Fill(cut, qortest::BytesOfHex("00 05 00"));
    EXPECT_FALSE(c.ReadBody(cut));
    EXPECT_EQ(IconUid(c), 9u);
}

class LandmarkPosition : public qortest::FakeSdkTest {};

TEST_F(LandmarkPosition, NewAndAssignCopiesTheLandmark)
{
    qorImpl::CLandmarkPosition source;
    EXPECT_EQ(source.GetDistance(), 0u);
    EXPECT_EQ(source.GetLandmark().GetLandmarkId(), -1);
    source.GetLandmark().SetName(CString(u"Tower", -1));
    source.GetLandmark().m_nLandmarkId = 3;
    source.SetDistance(120);

    qorImpl::CLandmarkPosition copy;
    EXPECT_EQ(copy.Assign(source), 0);
    EXPECT_EQ(copy.GetDistance(), 120u);
    EXPECT_EQ(Utf8(copy.GetLandmark().GetName()), "Tower");
    EXPECT_EQ(copy.GetLandmark().GetLandmarkId(), 3);
    // Assign copies the landmark into the target's own object, so renaming the copy leaves the
    // source's name alone.
    copy.GetLandmark().SetName(CString(u"Changed", -1));
    EXPECT_EQ(Utf8(source.GetLandmark().GetName()), "Tower") << "by value";

    // Puts the landmark back to the state of a new one: an empty name and the id -1.
    copy.ResetLandmark();
    EXPECT_EQ(Utf8(copy.GetLandmark().GetName()), "");
    EXPECT_EQ(copy.GetLandmark().GetLandmarkId(), -1);
}

} // namespace LandmarkCategoryImpl_test
} // namespace
