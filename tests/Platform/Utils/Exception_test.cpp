/*
 * Checks an error record that stores a system error, a type, a source position and a details text,
 * and renders them as one line. Set fills the record and ToString turns it into text; most types
 * share one layout, while a general error prints its details field as base64. Such a record is
 * used in a fixed order: Set first, then a stream writes a binary packet straight into the field,
 * then rendering. GetPackedErr reverses the last step and gives the packet back as a stream. Long
 * texts are cut at fixed lengths, which the parameterised tests probe just below, at and above the
 * limit.
 */
#include <Platform/IO/MemStream.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/PlatformThreadData.h>
#include "support/PlatformFixture.h"

#include <cstring>
#include <string>
#include <thread>

namespace {
namespace Exception_test {

namespace {

using pz::Exception;

class ExceptionRecord : public qortest::PlatformTest {};

// Copies the text into a std::string within the same expression, so no test holds on to the
// pointer from GetString.
std::string Render(const Exception& e)
{
    return std::string(e.ToString().GetString());
}

// ---------------------------------------------------------------------------------------------
// Texts of the types

struct TypeCase {
    // Kept as int so that the table can also hold numbers without a text of their own, such as 40
    // or -1.
    int type;
    const char* text;
};

class ExceptionTypes : public qortest::PlatformTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(ExceptionTypes, RendersTheFixedText)
{
    Exception e;
    // The other fields stay the same for each row, so a mismatch points to the type text. The path
    // src/f.cpp is printed as f.cpp.
    e.Set(7, static_cast<Exception::PTypes>(GetParam().type), 3, "src/f.cpp", "d");
    EXPECT_EQ(Render(e), std::string(GetParam().text) + " : sys err (7), details (d) ( f.cpp:3 )");
}

// Numbers 33, 40, -1 and INT32_MIN fall back to the same text as 16. This shows that the lookup
// checks both ends of its range before it uses the type. 32 has no row here.
INSTANTIATE_TEST_SUITE_P(
    Texts, ExceptionTypes,
    ::testing::Values(TypeCase{0, "No error"}, TypeCase{1, "Error allocating memory"}, TypeCase{2, "Bad pointer"},
                      TypeCase{3, "Error opening / closing file"}, TypeCase{4, "Error seeking in file"},
                      TypeCase{5, "Error reading file"}, TypeCase{6, "Error writing file"},
                      TypeCase{7, "Error accessing file"}, TypeCase{8, "File corrupted"},
                      TypeCase{9, "Invalid value or parameter"}, TypeCase{10, "The given value already exist"},
                      TypeCase{11, "Not initialized"}, TypeCase{12, "Buffer overflow"},
                      TypeCase{13, "Invalid request"}, TypeCase{14, "SQL error"},
                      TypeCase{15, "SQL table corrupted"}, TypeCase{16, "Unknown error"},
                      TypeCase{17, "Thread synchronization error"}, TypeCase{18, "Thread error"},
                      TypeCase{19, "Timer error"}, TypeCase{20, "Error on socket initialization"},
                      TypeCase{21, "Error on socket send"}, TypeCase{22, "Error on socket receive"},
                      TypeCase{23, "Error on wave device"}, TypeCase{24, "Error on a kernel object"},
                      TypeCase{25, "Error initializing library"}, TypeCase{26, "Access denied"},
                      TypeCase{27, "Wrong version"}, TypeCase{28, "Initialization error"},
                      TypeCase{29, "Not enough space"}, TypeCase{30, "Operation cancelled"},
                      TypeCase{31, "Singleshot tracker"}, TypeCase{33, "Unknown error"},
                      TypeCase{40, "Unknown error"}, TypeCase{-1, "Unknown error"},
                      TypeCase{INT32_MIN, "Unknown error"}));

// ---------------------------------------------------------------------------------------------
// Layout

struct LayoutCase {
    // Becomes part of the test's name through the lambda below, so it must be unique and use only
    // characters gtest accepts there, such as letters and digits.
    const char* name;
    int sysErr;
    int type;
    unsigned line;
    const char* file;
    const char* details;
    const char* text;
};

class ExceptionLayout : public qortest::PlatformTest, public ::testing::WithParamInterface<LayoutCase> {};

// Only a forward slash separates directories: "/a/b/File.cpp" prints File.cpp, the backslash path
// is printed whole, and "dir/" leaves an empty name before the colon. Null texts render like empty
// ones.
TEST_P(ExceptionLayout, RendersFileNameOnly)
{
    const LayoutCase& c = GetParam();
    Exception e;
    e.Set(c.sysErr, static_cast<Exception::PTypes>(c.type), c.line, c.file, c.details);
    EXPECT_EQ(e.m_SysErr, c.sysErr) << "the system error comes first";
    // The stored type is the number passed in, even 33, which has no text of its own. The fallback
    // happens only when rendering.
    EXPECT_EQ(e.m_Type, c.type);
    EXPECT_EQ(Render(e), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExceptionLayout,
    ::testing::Values(
        LayoutCase{"PathCutAtLastSlash", 2, 5, 120, "/a/b/File.cpp", "x",
                   "Error reading file : sys err (2), details (x) ( File.cpp:120 )"},
        LayoutCase{"NoSlashPrintedWhole", 2, 5, 120, "File.cpp", "x",
                   "Error reading file : sys err (2), details (x) ( File.cpp:120 )"},
        LayoutCase{"BackslashesAreNotCut", 0, 8, 1, "C:\\src\\F.cpp", "", "File corrupted : sys err (0), details () ( C:\\src\\F.cpp:1 )"},
        LayoutCase{"TrailingSlashEmptyName", 13, 6, 9, "dir/", "disk full",
                   "Error writing file : sys err (13), details (disk full) ( :9 )"},
        LayoutCase{"NullTextsStoreEmpty", -5, 9, 0, nullptr, nullptr,
                   "Invalid value or parameter : sys err (-5), details () ( :0 )"},
        LayoutCase{"ResultCodeInSysErr", -1007, 33, 88, "Src/Engine/SDK/Api.cpp", nullptr,
                   "Unknown error : sys err (-1007), details () ( Api.cpp:88 )"}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST_F(ExceptionRecord, FreshRecordRendersNoError)
{
    const char* expected = "No error : sys err (0), details () ( :0 )";
    EXPECT_EQ(Render(Exception()), expected);
    std::string fresh;
    // A new thread starts with its own error record, so earlier errors on the main thread cannot
    // show up in it. The text is copied before DestroyThreadData, since the record belongs to that
    // thread data, and join makes it visible here.
    std::thread([&] {
        fresh = Render(*pz::Platform::GetLastErrorData());
        pz::Platform::DestroyThreadData();
    }).join();
    EXPECT_EQ(fresh, expected);
}

TEST_F(ExceptionRecord, SetReplacesEveryField)
{
    Exception e;
    e.Set(4, Exception::eFileSeek, 77, "long/path/Name.cpp", "a long details text");
    // The new texts are shorter than the old ones, so leftovers would show if Set did not end them
    // properly.
    e.Set(0, Exception::eTimer, 5, "T.cpp", "t");
    EXPECT_EQ(Render(e), "Timer error : sys err (0), details (t) ( T.cpp:5 )");
    // Null must clear the old "T.cpp" and "t" and not leave them standing.
    e.Set(1, Exception::eThread, 6, nullptr, nullptr);
    EXPECT_STREQ(e.m_File, "");
    EXPECT_STREQ(reinterpret_cast<const char*>(e.m_Details), "");
}

// An input length and the number of characters that must remain after the cut.
struct CutCase {
    size_t length;
    size_t kept;
};

class ExceptionFileCuts : public qortest::PlatformTest, public ::testing::WithParamInterface<CutCase> {};

// A path of 4097 characters loses its last one and still ends in a terminator, which strlen relies
// on. The comparison with substr shows that the front is kept, not the end.
TEST_P(ExceptionFileCuts, FileKeepsAtMost4096Bytes)
{
    std::string path(GetParam().length, 'p');
    Exception e;
    e.Set(0, Exception::eFileRead, 1, path.c_str(), nullptr);
    EXPECT_EQ(std::strlen(e.m_File), GetParam().kept);
    EXPECT_EQ(std::string(e.m_File), path.substr(0, GetParam().kept));
}

INSTANTIATE_TEST_SUITE_P(Lengths, ExceptionFileCuts,
                         ::testing::Values(CutCase{0, 0}, CutCase{4095, 4095}, CutCase{4096, 4096},
                                           CutCase{4097, 4096}, CutCase{10000, 4096}));

class ExceptionDetailCuts : public qortest::PlatformTest, public ::testing::WithParamInterface<CutCase> {};

// The field has 129 bytes, so 128 characters and a terminator fit. The rendered line must show the
// same cut: 129 and 300 characters both leave 128.
TEST_P(ExceptionDetailCuts, DetailsKeepAtMost128Bytes)
{
    std::string details(GetParam().length, 'd');
    Exception e;
    e.Set(0, Exception::eSQLError, 1, "f", details.c_str());
    const char* kept = reinterpret_cast<const char*>(e.m_Details);
    EXPECT_EQ(std::strlen(kept), GetParam().kept);
    EXPECT_EQ(Render(e), "SQL error : sys err (0), details (" + details.substr(0, GetParam().kept) + ") ( f:1 )");
}

INSTANTIATE_TEST_SUITE_P(Lengths, ExceptionDetailCuts,
                         ::testing::Values(CutCase{0, 0}, CutCase{127, 127}, CutCase{128, 128},
                                           CutCase{129, 128}, CutCase{300, 128}));

// ---------------------------------------------------------------------------------------------
// General error with a binary packet

// The base64 text between "details (" and the next ")".
std::string PacketText(const std::string& rendered)
{
    const std::string open = "details (";
    size_t at = rendered.find(open);
    if (at == std::string::npos)
        return std::string();
    at += open.size();
    return rendered.substr(at, rendered.find(')', at) - at);
}

TEST_F(ExceptionRecord, GeneralErrorCarriesAll129BytesInBase64)
{
    Exception e;
    // Leftovers of an earlier text stay in the bytes the writer does not reach.
    e.Set(0, Exception::eFileRead, 1, "x", std::string(128, 'z').c_str());
    // Null details write only a terminator at index 0. The z bytes from index 1 to 127 stay and
    // later appear in the packet.
    e.Set(0, Exception::eGeneral, 77, "/src/Route/Profile.cpp", nullptr);
    EXPECT_EQ(e.m_Details[0], 0) << "the details text is emptied";
    EXPECT_EQ(e.m_Details[1], 'z');

    // The stream works on the record's own bytes and makes no copy, so what is written here is
    // what Render encodes. Calling Set after this would overwrite the packet's start.
    pz::BinMem packet(e.m_Details, sizeof e.m_Details, true);
    EXPECT_TRUE(packet.Write(static_cast<int>(0x01020304)));
    EXPECT_TRUE(packet.Write(static_cast<unsigned short>(0x0506)));
    std::string rendered = Render(e);

    // 04 03 02 | 01 06 05 | 7a 7a 7a ... and the terminator byte 00 last.
    std::string text = PacketText(rendered);
    // 129 bytes are 43 groups of three, each giving four characters: 43 * 4 = 172, with no
    // padding.
    ASSERT_EQ(text.size(), 172u);
    EXPECT_EQ(rendered, "General error : details (" + text + ") ( Profile.cpp:77 )");
    // 04 03 02 gives BAMC, 01 06 05 gives AQYF and three z bytes give enp6. The integers lie low
    // byte first in memory.
    EXPECT_EQ(text.substr(0, 12), "BAMCAQYFenp6");
    // The last group is z, z and the zero byte at index 128, which encodes to enoA.
    EXPECT_EQ(text.substr(168), "enoA");

    pz::shared_ptr<pz::BinMem> back = Exception::GetPackedErr(text.c_str());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->GetSize(), 129);
    // The stream comes back at its start, so ReadT below gets the first integer without a seek.
    EXPECT_EQ(back->Tell(), 0);
    EXPECT_EQ(std::memcmp(back->GetBuffer(), e.m_Details, 129), 0);
    int first = 0;
    EXPECT_TRUE(back->ReadT(first));
    EXPECT_EQ(first, 0x01020304);
}

TEST_F(ExceptionRecord, GeneralErrorPacketFillsTheWholeFieldAndNoMore)
{
    Exception e;
    e.Set(0, Exception::eGeneral, 1, "f", nullptr);
    pz::BinMem packet(e.m_Details, sizeof e.m_Details, true);
    // 140 is more than the field holds. The values fall from 0xFF, so neighbours differ and a
    // shifted copy would be noticed.
    unsigned char bytes[140];
    for (unsigned i = 0; i < sizeof bytes; ++i)
        bytes[i] = static_cast<unsigned char>(0xFF - i);
    EXPECT_EQ(packet.Write(bytes, sizeof bytes), 129u) << "a fixed stream does not grow";
    // Index 128 normally holds the terminator, but a packet may use it: 255 - 128 = 127. The field
    // is therefore encoded by its size and not read as a string.
    EXPECT_EQ(e.m_Details[128], 0xFF - 128);

    std::string text = PacketText(Render(e));
    ASSERT_EQ(text.size(), 172u);
    pz::shared_ptr<pz::BinMem> back = Exception::GetPackedErr(text.c_str());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->GetSize(), 129);
    EXPECT_EQ(std::memcmp(back->GetBuffer(), bytes, 129), 0);
}

TEST_F(ExceptionRecord, GetPackedErrRefusesTextOutsideTheAlphabet)
{
    // The minus sign is not in this alphabet, and one bad character refuses the whole text.
    // Refusal gives an empty pointer, whereas the empty text below gives a real stream of size 0.
    EXPECT_FALSE(Exception::GetPackedErr("AB-C"));
    EXPECT_FALSE(Exception::GetPackedErr(nullptr));
    pz::shared_ptr<pz::BinMem> empty = Exception::GetPackedErr("");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetSize(), 0);
    // The values 62, 63 and 60 make 18 bits, and the one padding sign drops the last 8 with its
    // own 6: FB and FF remain.
    pz::shared_ptr<pz::BinMem> padded = Exception::GetPackedErr("+/8=");
    ASSERT_TRUE(padded);
    ASSERT_EQ(padded->GetSize(), 2);
    EXPECT_EQ(padded->GetBuffer()[0], 0xFB);
    EXPECT_EQ(padded->GetBuffer()[1], 0xFF);
}

} // namespace

} // namespace Exception_test
} // namespace
