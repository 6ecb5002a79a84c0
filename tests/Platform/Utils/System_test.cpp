#include <Platform/Utils/PlatformThreadData.h>
#include <Platform/Utils/System.h>
#include "support/PlatformFixture.h"

#include <string>
#include <thread>

namespace {

using pz::Exception;
using pz::Platform;
using pz::System;

class SystemLastError : public qortest::PlatformTest {};

TEST_F(SystemLastError, WritesTheCallingThreadsRecordOnly)
{
    Exception* mine = Platform::GetLastErrorData();
    mine->Set(2, Exception::eFileRead, 120, "a/Mine.cpp", "mine");

    std::string theirs;
    bool attached = false;
    std::thread([&] {
        System::SetLastError_(Exception::eThreadSync, 35, 44, "x/y/Sync.cpp", "busy");
        Exception* rec = Platform::GetLastErrorData();
        theirs = rec->ToString().GetString();
        attached = Platform::GetPlatformData()->m_pAttachedThreads->Contains(static_cast<uint64>(pthread_self()));
        Platform::DestroyThreadData();
    }).join();

    EXPECT_EQ(theirs, "Thread synchronization error : sys err (35), details (busy) ( Sync.cpp:44 )")
        << "type first, then the system error";
    EXPECT_TRUE(attached) << "the record was made on first use";
    EXPECT_EQ(std::string(mine->ToString().GetString()),
              "Error reading file : sys err (2), details (mine) ( Mine.cpp:120 )");
}

TEST_F(SystemLastError, MessageBoxRecordsItsOwnPosition)
{
    System::SetLastError_(Exception::eAccessDenied, 13, 5, "f.cpp", "denied");
    System::MessageBox(u"Title", u"Text", false);
    Exception* rec = Platform::GetLastErrorData();
    EXPECT_EQ(rec->m_Type, Exception::eNoError);
    EXPECT_EQ(rec->m_SysErr, 0);
    EXPECT_EQ(rec->m_Line, 892u);
    EXPECT_STREQ(rec->m_File, "Src/Platform/Src/Utils/SystemP");
    EXPECT_STREQ(reinterpret_cast<const char*>(rec->m_Details), "");
}

TEST(SystemLastErrorWithoutPlatform, DoesNothing)
{
    ASSERT_EQ(Platform::GetPlatformDataPtr(), nullptr);
    System::SetLastError_(Exception::eFileRead, 1, 2, "f", "d");
    EXPECT_EQ(Platform::GetLastErrorData(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Details from wide texts

struct DetailsCase {
    const char* name;
    std::u16string text;
    std::string utf8;
};

class DetailsConverter : public qortest::PlatformTest, public ::testing::WithParamInterface<DetailsCase> {};

TEST_P(DetailsConverter, KeepsAtMost127Units)
{
    pz::TextA<128> out = System::DetailsConverter(GetParam().text.c_str());
    EXPECT_EQ(std::string(out.GetString()), GetParam().utf8);
    EXPECT_EQ(out.GetLength(), GetParam().utf8.size());
}

std::string Repeat(const char* piece, int n)
{
    std::string s;
    while (n-- > 0)
        s += piece;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DetailsConverter,
    ::testing::Values(DetailsCase{"Empty", u"", ""}, DetailsCase{"Short", u"disk full", "disk full"},
                      DetailsCase{"Exactly127", std::u16string(127, u'a'), std::string(127, 'a')},
                      DetailsCase{"Units300", std::u16string(300, u'a'), std::string(127, 'a')},
                      DetailsCase{"TwoByteForms", u"h\u00e9llo", "h\xC3\xA9llo"},
                      // 63 two-byte characters fill 126 of the 127 bytes; the 64th does not fit whole.
                      DetailsCase{"CutAtWholeCharacter", std::u16string(100, u'\u00e9'), Repeat("\xC3\xA9", 63)},
                      DetailsCase{"SurrogatePair", u"a\U0001F600b", "a\xF0\x9F\x98\x80" "b"}),
    [](const ::testing::TestParamInfo<DetailsCase>& info) { return std::string(info.param.name); });

TEST_F(SystemLastError, DetailsConverterOfNullIsEmpty)
{
    pz::TextA<128> out = System::DetailsConverter(nullptr);
    EXPECT_STREQ(out.GetString(), "");
    EXPECT_EQ(out.GetLength(), 0u);
}

} // namespace
