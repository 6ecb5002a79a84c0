/*
 * Runs six threads that load countries into one shared cache and at once read back what it reports
 * as loaded. The threads only count failures; the checks are made on the main thread after the
 * joins. The source of the tokens is built first and is shared by the threads too.
 */
#include <DBTools/CountryNameTranslationsTokensCache.h>

#include "support/CountryTokensResource.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace CountryNameTokensCacheThreads_test {

class TokensCacheThreadsTest : public qortest::PlatformTest {
};

// Search threads load and match at once: every country ends up once, and a match on an index
// handed out never sees a half-added entry.
TEST_F(TokensCacheThreadsTest, LoadsAndMatchesOnManyThreads)
{
    static const char* const kCodes[] = {"DEU", "AUT", "CHE", "ITA", "FRA", "ESP"};
    std::map<std::string, std::pair<std::string, std::string>> countries;
    for (const char* code : kCodes)
        countries[code] = {code, std::string("name") + code + " other"};
    const qortest::CountryTokensResource resource(countries);
    SearchUtils::CountryNameTranslationsTokensCache cache;
    // Atomic because several threads may count a failure at the same moment.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                // Each thread starts at another country and goes round the list: thread 2 in round
                // 5 asks for index 7 % 6 = 1, AUT. First loads of a country therefore compete with
                // repeated ones.
                if (!cache.LoadCountryNameTokens(resource, kCodes[(t + round) % 6]))
                    ++failures;
                const unsigned count = cache.GetLoadedCountriesCount();
                for (unsigned i = 0; i < count; ++i) {
                    pz::StringW iso;
                    // The code must be read first, since the text to match is built from it: "DEU"
                    // gives "nameDEU". An index that paired one country's code with another's
                    // tokens would fail here.
                    if (!cache.GetCountryIsoCode(iso, i) ||
                        !cache.CheckPartialMatch(i, pz::StringW((std::u16string(u"name") + iso.GetString()).c_str())))
                        ++failures;
                }
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(cache.GetLoadedCountriesCount(), 6u);
}

} // namespace CountryNameTokensCacheThreads_test
} // namespace
