// The registry's members that other threads reach: the scratch strings serialise their borrowers,
// and the members made on demand from any thread are made once.
#include "support/FakeSdkServices.h"
#include "support/PlatformFixture.h"
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/SDKInternal.h>

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace SDKRegistryThreads_test {

namespace {

using qorImpl::SDK;

class SDKRegistryThreads : public qortest::PlatformTest {
};

TEST_F(SDKRegistryThreads, BorrowersOfTheScratchStringsAreSerialised)
{
    qortest::ScopedRegistry registry;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> torn{0};
    auto borrow = [&](const char* mine) {
        for (int i = 0; i < 300; ++i) {
            auto lent = SDK::GetApiString(mine);
            if (inside.fetch_add(1) != 0)
                ++overlaps;
            // Another borrower writing now would change the text under this one.
            if (lent->ConvertToString(0, -1) != mine)
                ++torn;
            std::this_thread::yield();
            if (lent->ConvertToString(0, -1) != mine)
                ++torn;
            inside.fetch_sub(1);
            auto narrow = SDK::GetSdkString(mine[0] == 'a' ? u"aaaa" : u"bbbbbbbb");
            if (std::string(narrow->GetString()) != (mine[0] == 'a' ? "aaaa" : "bbbbbbbb"))
                ++torn;
        }
    };
    std::thread one(borrow, "aaaa"), two(borrow, "bbbbbbbb");
    one.join();
    two.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(torn.load(), 0);
}

TEST_F(SDKRegistryThreads, TheDebugServiceAndTheCategoryMappingAreMadeOnceUnderRacingThreads)
{
    for (int round = 0; round < 20; ++round) {
        qortest::ScopedRegistry registry;
        std::atomic<bool> go{false};
        std::vector<const void*> debug(8), categories(8);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                while (!go.load())
                    std::this_thread::yield();
                debug[t] = SDK::GetDebug();
                categories[t] = SDK::GetGenericCategories();
            });
        go = true;
        for (std::thread& t : threads)
            t.join();
        for (int t = 0; t < 8; ++t) {
            EXPECT_NE(debug[t], nullptr);
            EXPECT_EQ(debug[t], debug[0]) << "round " << round;
            EXPECT_EQ(categories[t], categories[0]) << "round " << round;
        }
    }
}

} // namespace

} // namespace SDKRegistryThreads_test
} // namespace
