/*
 * Fills 200 decoded forecast replies on a second thread while the test's own thread keeps
 * switching the shared resource between English and Canadian French. After the join, the
 * description and the parameter name of a reply must come from the same language. Until then the
 * replies belong to the filler thread, and the two threads share just the resource and the flag
 * that ends the switching.
 */
#include "support/SdkObjectTest.h"
#include "support/WeatherFiles.h"
#include <Engine/ApiImpl/WeatherResource.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {
namespace WeatherResourceThreads_test {

using qorImpl::weather::CResource;

class WeatherThreads : public qortest::SdkObjectTest {
protected:
    qortest::FileScratch m_Scratch;
};

// Replies filled on a transfer thread while the interface language changes on the API thread:
// every fill reads one language's texts whole.
TEST_F(WeatherThreads, FillsSeeOneLanguageWholeWhileTheLanguageChanges)
{
    resourcewriter::TWeather w;
    w.parameters = {"Temperature"};
    w.icons = qortest::WeatherIcons(1);
    w.conditions = {{"Fog", 0, -1}};
    for (const char* code : {"eng", "fra-CAN"})
        w.languages.push_back(resourcewriter::TWeatherLanguage{code, qortest::WeatherTexts(w, code), ""});
    const std::string path = m_Scratch / "Weather.proto";
    qortest::WriteWeatherFile(path, w);
    CResource resource(pz::StringW(pz::StringA(path.c_str())));
    ASSERT_TRUE(resource.Init());
    // A language is loaded before the filler starts, as a fill that came before any texts would
    // match neither expected description.
    ASSERT_TRUE(resource.InitTranslations(pz::TLanguageCode("eng", pz::TLanguageCode::eNormalizeResource)));

    // The replies, as a transfer thread gets them decoded.
    std::vector<qor::List<qor::weather::LocationForecast>> replies(200);
    // Just the types are set, so any description or name found later was put there by the fill.
    for (auto& reply : replies) {
        qor::weather::Conditions c;
        c.type = qor::String("Fog");
        qor::weather::Parameter p;
        p.type = qor::String("Temperature");
        c.params.get()->AppendItem(p);
        qor::weather::LocationForecast location;
        location.forecast.get()->AppendItem(c);
        reply.get()->AppendItem(location);
    }
    std::atomic<bool> done{false};
    std::thread filler([&] {
        for (auto& reply : replies)
            resource.FillResourceData(*reply.get(), qor::EMetric);
        done = true;
    });
    // The first round picks "fra-CAN" (k = 0), a real change from the "eng" loaded above.
    for (int k = 0; !done; ++k)
        resource.InitTranslations(pz::TLanguageCode(k % 2 ? "eng" : "fra-CAN", pz::TLanguageCode::eNormalizeResource));
    filler.join();
    for (const auto& reply : replies) {
        const qor::weather::Conditions& c = *reply->GetItem(0)->forecast->GetItem(0);
        const std::u16string d(c.description->GetData(), size_t(c.description->GetLength()));
        const std::u16string n(c.params->GetItem(0)->name->GetData(), size_t(c.params->GetItem(0)->name->GetLength()));
        // The description decides the language and the name is held to it: "eng Fog" beside
        // "fra-CAN Temperature name" fails.
        const bool english = d == u"eng Fog";
        EXPECT_TRUE(english || d == u"fra-CAN Fog");
        EXPECT_EQ(n, english ? u"eng Temperature name" : u"fra-CAN Temperature name");
    }
}

} // namespace WeatherResourceThreads_test
} // namespace
