#include "support/FakeSdk.h"
#include "support/PlatformFixture.h"
#include <API/String.h>

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using qortest::ScopedFakeSdk;

class ApiThreadsTest : public qortest::PlatformTest {
};

TEST_F(ApiThreadsTest, HandlesCopiedAndDroppedOnManyThreadsFreeTheObjectOnce)
{
    ScopedFakeSdk sdk;
    for (int round = 0; round < 20; ++round) {
        std::vector<qor::String> copies(8, qor::String(u"shared"));
        const int releasedBefore = sdk->m_Released;
        std::vector<std::thread> threads;
        for (qor::String& handle : copies)
            threads.emplace_back([h = std::move(handle)]() mutable {
                for (int i = 0; i < 200; ++i) {
                    qor::String copy(h);
                    (void)copy;
                }
            });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(sdk->m_Released, releasedBefore + 1);
    }
}

} // namespace
