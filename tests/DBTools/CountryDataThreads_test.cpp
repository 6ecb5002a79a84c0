/*
 * Runs CCountryDataResource with two worker threads against the test's own thread, which in one
 * test changes the language of a single resource and in the other loads, releases and swaps
 * instances. The threads count what goes wrong in an atomic, and the total is checked after they
 * are joined. The workers' loops end only when the main thread is done and a minimum of work has
 * been counted, so a slow thread start cannot leave a test without any reading.
 */
#include "Platform/IO/FileTestUtil.h"
#include "support/CountriesResource.h"
#include "support/PlatformFixture.h"
#include <DBTools/CountryData.h>
#include <Platform/IO/BinFile.h>
#include <Platform/Utils/BlobData.h>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace CountryDataThreads_test {

pz::TLanguageCode Code(const char* text) { return pz::TLanguageCode(text, pz::TLanguageCode::eNormalizeResource); }

class CountryDataThreadsTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_Path = m_Scratch / "Countries.proto";
        qortest::WriteCountriesFile(m_Path, qortest::SampleCountries());
    }
    void TearDown() override
    {
        // The callback may own an instance through its capture, so it is dropped before the
        // current instance is cleared and the base fixture goes down.
        CCountryDataResource::RemoveCreateCallback();
        CCountryDataResource::SetInstance(pz::shared_ptr<CCountryDataResource>());
        qortest::PlatformTest::TearDown();
    }
    qortest::FileScratch m_Scratch;
    std::string m_Path;
};

// Two threads draw flags and shields and read names while the API thread changes the language:
// every image comes whole and every name is one of a language's.
TEST_F(CountryDataThreadsTest, IconsAndNamesDuringLanguageChanges)
{
    const pz::shared_ptr<CCountryDataResource> resource =
        CCountryDataResource::CreateInstance(pz::StringW(m_Path.c_str()), Code("eng"), false);
    ASSERT_TRUE(resource);
    const resourcewriter::TCountries sample = qortest::SampleCountries();
    std::set<std::string> names;
    const std::set<std::string> images(sample.images.begin(), sample.images.end());
    const std::set<int> widths = {16, 20, 8};
    // Sources over one more shared file, read as the records' own are, without the icon cache.
    pz::shared_ptr<pz::BinFile> shared = pz::make_shared<pz::BinFile>();
    ASSERT_TRUE(shared->Open(pz::StringW(m_Path.c_str()).GetString(), pz::BinFile::eRead));
    for (const auto& language : sample.languages)
        for (const auto& name : language.names)
            names.insert(name.name);
    std::atomic<bool> changing{true};
    std::atomic<int> failures{0}, rounds{0};
    std::vector<std::thread> readers;
    // From here on the test must reach the joins: destroying a joinable std::thread ends the
    // program. The ASSERTs, which return early, therefore stand above.
    for (int t = 0; t < 2; ++t) {
        readers.emplace_back([&] {
            while (changing.load() || rounds.load() < 4) {
                for (size_t k = 0; k < resource->GetCountriesCount(); ++k) {
                    const CCountryData country = resource->GetCountryDataByIndex(k);
                    if (!names.count(country.GetName().GetString()))
                        ++failures;
                    if (!country.GetCountryNameTranslationTokens().IsValid())
                        ++failures;
                    // Measuring reads the image's bytes from the shared file.
                    const CCountryData::Shield shield = country.GetShield(3);
                    for (const pz::Icon& icon : {country.GetFlag(), shield.IsValid() ? shield.GetShield() : pz::Icon()})
                        if (icon.GetUuid()) {
                            if (!widths.count(icon.GetSize().width))
                                ++failures;
                            // Narrowing the id to 32 bits leaves the image's absolute file offset.
                            // The bytes read are then looked up among the sample images, so a read
                            // disturbed by the other thread on the shared file would show.
                            const pz::shared_ptr<pz::BlobData> blob =
                                TCountryResIconBlobDataSource(uint32(icon.GetUuid()), shared).GetData();
                            if (!blob || !images.count(std::string(reinterpret_cast<const char*>(blob->GetData()),
                                                                   blob->GetSize())))
                                ++failures;
                        }
                }
                ++rounds;
            }
        });
    }
    // Even k selects "deu-AUT" and odd k "eng", and the resource starts in "eng", so each of the
    // 40 calls asks for another language than the one before.
    for (int k = 0; k < 40; ++k)
        if (!resource->SelectLanguage(Code(k % 2 ? "eng" : "deu-AUT")))
            ++failures;
    changing = false;
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}

// Workers ask for the instance while the API thread loads and releases instances and swaps the
// create callback: each answer is a whole instance or none.
TEST_F(CountryDataThreadsTest, InstanceAskedForOnAnyThread)
{
    const pz::StringW path(m_Path.c_str());
    std::atomic<bool> running{true};
    std::atomic<int> failures{0}, answers{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 2; ++t) {
        workers.emplace_back([&] {
            while (running.load() || answers.load() < 4) {
                if (const pz::shared_ptr<CCountryDataResource> instance = CCountryDataResource::GetInstance()) {
                    if (instance->GetCountriesCount() != 6)
                        ++failures;
                    ++answers;
                }
            }
        });
    }
    pz::shared_ptr<CCountryDataResource> held;
    for (int k = 0; k < 40; ++k) {
        held = CCountryDataResource::CreateInstance(path, Code("eng"), k % 3 == 0);
        if (!held)
            ++failures;
        // The lambda owns a copy of held, so after the reset in every fourth round the callback
        // keeps the instance alive. When a later round registers a different instance, the old one
        // may end inside SetCreateCallback, or on a worker's thread if that worker has the last
        // reference.
        CCountryDataResource::SetCreateCallback([held]() { return held; });
        if (k % 4 == 0)
            held.reset();
    }
    // The last round, 39, does not reset held, so GetInstance still has an instance to answer with
    // and the workers can reach the four answers that end their loops.
    running = false;
    for (std::thread& t : workers)
        t.join();
    CCountryDataResource::RemoveCreateCallback();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace CountryDataThreads_test
} // namespace
