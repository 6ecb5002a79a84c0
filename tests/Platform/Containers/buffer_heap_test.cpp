#include <Platform/Containers/BitSet.h>
#include <Platform/Containers/fifo_buffer.h>
#include <Platform/Containers/mbuffer.h>
#include <Platform/Containers/obuffer.h>
#include <Platform/Utils/Platform.h>
#include <gtest/gtest.h>
#include <cstdlib>

namespace {
namespace buffer_heap_test {

namespace {

// Gives a block of the dead heap back to the C heap, so that leak checkers stay quiet.
void FreeRaw(const void* p)
{
    std::free(const_cast<unsigned char*>(static_cast<const unsigned char*>(p)) - pz::MemMgr::kHeaderSize);
}

TEST(BufferHeap, ReleasesAfterShutDownAreLeftToTheProcess)
{
    const void* blocks[5] = {};
    {
        ASSERT_TRUE(pz::Platform::Initialize(false));
        const int values[] = {1, 2, 3};
        pz::mbuffer<int> m;
        pz::obuffer<pz::mbuffer<int>> o;
        pz::fifo_buffer<signed char> f;
        pz::CBitSet s;
        ASSERT_TRUE(m.set(values, 3));
        ASSERT_TRUE(o.set(&m, 1));
        ASSERT_TRUE(f.set(8, 0));
        ASSERT_TRUE(s.Widen(5));
        blocks[0] = m.data();
        blocks[1] = o.data();
        blocks[2] = o[0].data();
        blocks[3] = f._start;
        blocks[4] = s.GetWords();
        pz::Platform::Uninitialize(false);
        ASSERT_EQ(pz::Platform::GetPlatformDataPtr(), nullptr);
        // The destructors run now, with the heap gone: orphan reports, no frees.
    }
    for (const void* p : blocks)
        FreeRaw(p);
}

TEST(BufferHeap, NothingIsAllocatedWithoutAPlatform)
{
    ASSERT_EQ(pz::Platform::GetPlatformDataPtr(), nullptr);
    const int values[] = {1, 2};
    pz::mbuffer<int> m;
    EXPECT_FALSE(m.set(values, 2));
    pz::fifo_buffer<signed char> f;
    EXPECT_FALSE(f.set(4, 0));
    pz::CBitSet s;
    EXPECT_FALSE(s.Widen(1));
    EXPECT_TRUE(s.IsEmpty());
}

} // namespace

} // namespace buffer_heap_test
} // namespace
