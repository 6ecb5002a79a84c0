// The road builders ask the condition checker for attribute names on the worker pool: first
// inserts of ids race with look-ups of the same ids, and every id must end with one string, the
// same object for every caller (run under ThreadSanitizer).
#include <Sphere/Layers/FilterConditionCheck.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace FilterCachedStringsThreads_test {

constexpr unsigned kIds = 10;
constexpr int kInserters = 5;
constexpr int kReaders = 3;

class FilterCachedStringsThreads : public qortest::PlatformTest {};

TEST_F(FilterCachedStringsThreads, OneStringPerIdWhateverTheRace)
{
    for (int round = 0; round < 20; ++round) {
        std::unique_ptr<FilterConditionCheck> check(new FilterConditionCheck());
        // Each inserter offers its own texts; the first one to reach an id wins it.
        std::vector<std::vector<pz::StringW*>> got(kInserters + kReaders, std::vector<pz::StringW*>(kIds));
        std::atomic<bool> go(false);
        std::vector<std::thread> threads;
        for (int t = 0; t < kInserters; ++t)
            threads.emplace_back([&, t] {
                while (!go.load())
                    std::this_thread::yield();
                for (unsigned k = 0; k < kIds; ++k) {
                    const unsigned id = (k + unsigned(t) * 3) % kIds;
                    const std::u16string text = u"w" + std::u16string(1, char16_t(u'0' + t));
                    got[size_t(t)][id] = check->GetCachedString(id, text.c_str());
                }
            });
        // Readers look the ids up again and again, reading the strings they are handed.
        std::atomic<int> emptySeen(0);
        for (int r = 0; r < kReaders; ++r)
            threads.emplace_back([&, r] {
                while (!go.load())
                    std::this_thread::yield();
                for (int pass = 0; pass < 50; ++pass)
                    for (unsigned id = 0; id < kIds; ++id) {
                        pz::StringW* s = check->GetCachedString(id, u"reader");
                        if (!s || s->GetLength() == 0)
                            ++emptySeen;
                        got[size_t(kInserters + r)][id] = s;
                    }
            });
        go = true;
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(emptySeen.load(), 0);
        for (unsigned id = 0; id < kIds; ++id) {
            pz::StringW* first = got[0][id];
            ASSERT_NE(first, nullptr) << id;
            for (const auto& seen : got)
                EXPECT_EQ(seen[id], first) << "id " << id;
            // The text is one that a caller offered, and stays what the first call stored.
            const std::string text = pz::StringA(*first).GetPtr();
            EXPECT_TRUE(text == "reader" || (text.size() == 2 && text[0] == 'w')) << text;
            EXPECT_EQ(check->GetCachedString(id, u"later"), first);
        }
        check.reset();
    }
}

} // namespace FilterCachedStringsThreads_test
} // namespace
