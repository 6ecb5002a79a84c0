/*
 * Tests the order of pz::stack, the node memory of the deque beneath it and its behaviour when
 * memory is refused. NodeCountingHeap passes requests on to the platform heap and keeps a running
 * count of blocks, from which the matrix test reads when nodes come and go.
 */
#include <Platform/Math/Matrices/Matrix4.h>
#include <Platform/STL/stl_stack.h>
#include "support/PlatformFixture.h"

#include <vector>

namespace {
namespace Stack_test {

// The platform heap, counting the blocks it holds.
struct NodeCountingHeap : pz::_ptr_provider_heap {
    // Static, so that the test can read it without reaching the allocator inside the deque; it has
    // to be zeroed before a stack is built.
    static int live;
    void* get_ptr(std::size_t bytes)
    {
        void* p = pz::_ptr_provider_heap::get_ptr(bytes);
        // A refused request adds nothing, and release_ptr ignores null likewise, so the count
        // stays balanced.
        live += p != nullptr;
        return p;
    }
    void release_ptr(void* p)
    {
        live -= p != nullptr;
        pz::_ptr_provider_heap::release_ptr(p);
    }
};
int NodeCountingHeap::live = 0;

using Mat = pz::Mat4<float>;
using MatStack = pz::stack<Mat, pz::deque<Mat, pz::allocator<NodeCountingHeap>>>;

Mat Numbered(float n)
{
    Mat m;
    m.m[0] = n;
    return m;
}

class StackTest : public qortest::PlatformTest {};

TEST_F(StackTest, LastInFirstOut)
{
    pz::stack<int> s;
    EXPECT_TRUE(s.empty());
    for (int i = 1; i <= 25; ++i)
        s.push(i);
    EXPECT_EQ(s.size(), 25u);
    for (int i = 25; i >= 1; --i) {
        EXPECT_EQ(s.top(), i);
        s.pop();
    }
    EXPECT_TRUE(s.empty());
    s.pop(); // nothing on an empty stack
    EXPECT_EQ(s.size(), 0u);
}

// A matrix deque keeps 10 per node; the nodes come and go with the pushes and pops.
TEST_F(StackTest, MatrixNodesFreedAsPopsLeaveThem)
{
    NodeCountingHeap::live = 0;
    {
        MatStack s;
        const int empty = NodeCountingHeap::live; // the map and one node
        for (int i = 0; i < 9; ++i)
            s.push(Numbered(float(i)));
        EXPECT_EQ(NodeCountingHeap::live, empty); // 9 fit the first node (one slot stays free)
        s.push(Numbered(9));
        EXPECT_EQ(NodeCountingHeap::live, empty + 1);
        for (int i = 10; i < 30; ++i)
            s.push(Numbered(float(i)));
        const int full = NodeCountingHeap::live;
        // The pushes that fill a node, the 10th, 20th and 30th, each fetch the next one ahead of
        // need.
        EXPECT_EQ(full, empty + 3);
        for (int i = 29; i >= 10; --i) {
            EXPECT_EQ(s.top().m[0], float(i));
            s.pop();
        }
        EXPECT_EQ(NodeCountingHeap::live, empty + 1);
        s.pop();
        EXPECT_EQ(NodeCountingHeap::live, empty);
        EXPECT_EQ(s.top().m[0], 8.0f);
    }
    EXPECT_EQ(NodeCountingHeap::live, 0);
}

TEST_F(StackTest, RefusedPushKeepsSize)
{
    pz::stack<Mat> s;
    for (int i = 0; i < 9; ++i)
        s.push(Numbered(float(i)));
    {
        // Nine matrices are in, so the next push needs a new node and meets the refusal.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        s.push(Numbered(100));
    }
    EXPECT_EQ(s.size(), 9u);
    EXPECT_EQ(s.top().m[0], 8.0f);
    EXPECT_TRUE(s.container().is_alloc_failed());
}

} // namespace Stack_test
} // namespace
