// Named memory blocks over temporary map files: exclusive and shared blocks, new and existing.
#include <Platform/IO/MemExtension.h>

#include "Platform/IO/FileTestUtil.h"
#include "support/PlatformFixture.h"

#include <Platform/Utils/Platform.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
namespace MemExtension_test {

using namespace pz;
using qortest::U16;

namespace {

class MemExtensionTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        static int counter = 0;
        // Process id and counter keep names apart between programs and between tests, since a
        // leftover block of the same name would change what Allocate and GlobalAlloc find.
        m_Name = "qor-mx-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        m_Path = "/tmp/" + m_Name + ".m47";
        m_WName = U16(m_Name);
    }
    void TearDown() override
    {
        ::unlink(m_Path.c_str());
        PlatformTest::TearDown();
    }
    static Exception& LastError() { return *Platform::GetLastErrorData(); }

    std::string m_Name, m_Path;
    std::u16string m_WName;
};

TEST_F(MemExtensionTest, AllocateIsExclusive)
{
    MemExtension a;
    unsigned char* block = static_cast<unsigned char*>(const_cast<void*>(a.Allocate(m_WName.c_str(), 4096)));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, 4096);
    EXPECT_EQ(qortest::PermBits(m_Path), 0600u);

    MemExtension b;
    // The lock holds between two objects of one process as well, and the failure is reported as
    // eAllocMemory, not as a file error.
    EXPECT_EQ(b.Allocate(m_WName.c_str(), 4096), nullptr);
    EXPECT_EQ(LastError().m_Type, Exception::eAllocMemory);
    EXPECT_EQ(b.GetPath(), nullptr);
    // Another process is locked out too.
    const pid_t child = ::fork();
    if (child == 0) {
        // The child reports through its exit code, 0 when the block was refused. Leaving with
        // _exit skips the fixture's TearDown, which would remove the file while the parent still
        // uses it.
        MemExtension c;
        ::_exit(c.Allocate(m_WName.c_str(), 4096) ? 1 : 0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The last byte still holds the fill value, so neither refused attempt cleared or cut the
    // block.
    EXPECT_EQ(block[4095], 0x5A);
}

TEST_F(MemExtensionTest, GlobalAllocWithNewNameIsSharedBlock)
{
    bool created = false;
    MemExtension a;
    unsigned char* pa = static_cast<unsigned char*>(const_cast<void*>(a.GlobalAlloc(m_WName.c_str(), 8192, created)));
    ASSERT_NE(pa, nullptr);
    EXPECT_TRUE(created);
    EXPECT_EQ(a.GetSize(), 8192);
    EXPECT_EQ(qortest::PermBits(m_Path), 0600u);

    MemExtension b;
    // Starts as true so that the false checked below must have been written by the call.
    bool createdB = true;
    const unsigned char* pb = static_cast<const unsigned char*>(b.GlobalAlloc(m_WName.c_str(), 8192, createdB));
    ASSERT_NE(pb, nullptr);
    EXPECT_FALSE(createdB);
    pa[8191] = 0x42;
    // A write through one object shows up in the other, so both map the same file pages and not
    // private copies.
    EXPECT_EQ(pb[8191], 0x42);
    // A smaller attach never cuts the block under the first one.
    MemExtension c;
    ASSERT_NE(c.GlobalAlloc(m_WName.c_str(), 100, createdB), nullptr);
    struct stat st;
    ASSERT_EQ(::stat(m_Path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 8192);
    // If the attach of 100 bytes had cut the file, this byte would lie on a page past its end, and
    // touching it would raise a bus error instead of failing the comparison.
    EXPECT_EQ(pa[8191], 0x42);
}

TEST_F(MemExtensionTest, GlobalAllocOfExistingFile)
{
    // The file exists before any block does, so the call has to adopt it: created turns false and
    // the old bytes stay instead of being zeroed.
    qortest::WriteText(m_Path, std::string(4096, 'q'));
    ::chmod(m_Path.c_str(), 0600);
    bool created = true;
    MemExtension m;
    const char* block = static_cast<const char*>(m.GlobalAlloc(m_WName.c_str(), 4096, created));
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(created);
    EXPECT_EQ(m.GetSize(), 4096);
    EXPECT_EQ(std::string(block, 4096), std::string(4096, 'q'));
    // A new size of 0 asks for no resize, so giving up the block leaves the file in place for a
    // later attach.
    m.CloseMap(0);
    EXPECT_TRUE(qortest::Exists(m_Path)); // the file stays after the block is given up
}

TEST_F(MemExtensionTest, BadNameGivesNull)
{
    bool created = true;
    MemExtension m;
    // A refused name comes back as a null block with eAllocMemory from both calls, so callers see
    // the same failure as for a block that is taken.
    EXPECT_EQ(m.GlobalAlloc(u"../qor-mx", 4096, created), nullptr);
    EXPECT_EQ(LastError().m_Type, Exception::eAllocMemory);
    EXPECT_EQ(m.Allocate(u"a/b", 4096), nullptr);
    EXPECT_EQ(LastError().m_Type, Exception::eAllocMemory);
    EXPECT_FALSE(qortest::Exists("/tmp/qor-mx.m47"));
}

} // namespace

} // namespace MemExtension_test
} // namespace
