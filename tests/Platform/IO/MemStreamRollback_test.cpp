// The memory stream's own rollback against the stream rule it stands in for: the content cut to
// the position minus n, with the same result, size, position and bytes, for owned and fixed
// blocks, inside and beyond the written content.
#include <Platform/IO/MemStream.h>
#include "support/PlatformFixture.h"

#include <cstring>
#include <string>

namespace {

using pz::BinMem;

class MemStreamRollback : public qortest::PlatformTest {};

std::string Bytes(const BinMem& m)
{
    return std::string(reinterpret_cast<const char*>(m.GetBuffer()), static_cast<size_t>(m.GetSize()));
}

struct TCase {
    const char* name;
    long content;  // bytes written first
    long position; // then sought to
    long n;
};

// Inside the content, at its ends, past the position's start, and negative (a size past the end).
const TCase kCases[] = {
    {"the unfilled tail of a window", 20, 20, 7},
    {"everything", 20, 20, 20},
    {"nothing", 20, 20, 0},
    {"from the middle, cutting what follows", 20, 12, 5},
    {"more than the position", 20, 12, 13},
    {"a negative count within the content", 20, 12, -6},
    {"a negative count past the end", 20, 18, -9},
    {"a negative count past a fixed block's room", 20, 20, -20},
    {"an empty stream", 0, 0, 0},
    {"an empty stream, one byte", 0, 0, 1},
};

template <class Make> void ExpectSameAsTheStreamRule(Make make)
{
    for (const TCase& c : kCases) {
        BinMem fast(1024);
        BinMem rule(1024);
        unsigned char fixedA[32], fixedB[32];
        std::memset(fixedA, 0xAA, sizeof fixedA);
        std::memset(fixedB, 0xAA, sizeof fixedB);
        make(fast, fixedA, sizeof fixedA);
        make(rule, fixedB, sizeof fixedB);
        for (BinMem* m : {&fast, &rule}) {
            for (long i = 0; i < c.content; ++i)
                m->Write(static_cast<unsigned char>('a' + i));
            m->Seek(c.position, pz::Stream::eSeekStart);
        }
        const bool got = fast.Rollback(c.n);
        const bool expected = rule.Stream::Rollback(c.n);
        EXPECT_EQ(got, expected) << c.name;
        EXPECT_EQ(fast.GetSize(), rule.GetSize()) << c.name;
        EXPECT_EQ(fast.Tell(), rule.Tell()) << c.name;
        EXPECT_EQ(Bytes(fast), Bytes(rule)) << c.name;
    }
}

TEST_F(MemStreamRollback, OwnedAndFixedBlocksCutAsTheStreamRuleDoes)
{
    ExpectSameAsTheStreamRule([](BinMem&, unsigned char*, unsigned long) {});
    ExpectSameAsTheStreamRule([](BinMem& m, unsigned char* buffer, unsigned long size) { m.Open(buffer, size, true); });
}

TEST_F(MemStreamRollback, AWindowGivenBackLeavesExactlyTheBytesWritten)
{
    BinMem m;
    m.Write("head", 4);
    unsigned char* window = nullptr;
    const unsigned long size = m.GetWriteBuff(&window, 0);
    ASSERT_GT(size, 3u);
    std::memcpy(window, "abc", 3);
    EXPECT_TRUE(m.Rollback(static_cast<long>(size - 3)));
    EXPECT_EQ(Bytes(m), "headabc");
    EXPECT_EQ(m.Tell(), 7);
    EXPECT_FALSE(m.Rollback(8)) << "beyond the start";
    EXPECT_EQ(Bytes(m), "headabc");
}

} // namespace
