// Hovering map labels: the highlight switched from one label to the next, the results, and what
// the listener hears of each kind of label, online lookups included.
#include "support/InfoToolLabelsFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace InfoToolHover_test {

using qortest::Heard;
using qortest::TestLabel;
using qortest::TestSymbol;

class InfoToolHover : public qortest::InfoToolLabelsTest {
protected:
    void SetUp() override
    {
        InfoToolLabelsTest::SetUp();
        m_symbol = std::make_unique<TestSymbol>(u"sym", pz::Vec2<int>(3, 4));
        m_country = std::make_unique<dp::CCountryDataProvider::CCountryData>();
    }
    void TearDown() override
    {
        // The view reports these labels: it goes first, then they, then the platform.
        if (m_realView)
            m_tool->Swap(m_realView);
        m_realView.reset();
        m_tool.reset();
        m_owned.clear();
        m_symbol.reset();
        m_country.reset();
        InfoToolLabelsTest::TearDown();
    }
    TestLabel* Label(const char16_t* text, dp::ITileObject* object)
    {
        m_owned.push_back(std::make_unique<TestLabel>(text, pz::Vec2<int>(7, 8), object));
        return m_owned.back().get();
    }
    int Hover(bool notify = true) { return Tool().HighlightHoveredMapLabel(400, 300, notify); }

    std::unique_ptr<TestSymbol> m_symbol;
    std::unique_ptr<dp::CCountryDataProvider::CCountryData> m_country;
    std::vector<std::unique_ptr<TestLabel>> m_owned;
};

// The first label reported is hovered; moving on switches the previous one off first, the same
// label again keeps it on, empty map switches it off and answers -11.
TEST_F(InfoToolHover, TheHighlightFollowsTheFirstLabelReported)
{
    qortest::LabelsView& view = Attach();
    TestLabel* a = Label(u"A", nullptr);
    TestLabel* b = Label(u"B", nullptr);
    const struct {
        std::vector<qortest::TReported> labels;
        int result;
        Heard heard;
    } steps[] = {
        {{{a, 6, 0}, {b, 6, 0}}, 0, {"on A"}},
        {{{a, 6, 0}}, 0, {}},
        {{{nullptr, 1, 3}, {b, 6, 0}, {a, 6, 0}}, 0, {"off A", "on B"}},
        {{}, -11, {"off B"}},
        {{}, -11, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.result);
        view.labels = step.labels;
        m_heard.clear();
        EXPECT_EQ(Hover(), step.result);
        EXPECT_EQ(m_heard, step.heard);
    }
}

// While a Select or a notice runs the tool answers -10 and changes nothing.
TEST_F(InfoToolHover, AHoverDuringANoticeIsRefused)
{
    qortest::LabelsView& view = Attach();
    view.labels = {{Label(u"A", nullptr), 6, 0}};
    int during = 0;
    m_app.onGeneral = [&] { during = Hover(); };
    Tool().Select();
    EXPECT_EQ(during, -10);
    EXPECT_EQ(m_heard, Heard{"selection"}) << "no highlight switched";
    m_app.onGeneral = nullptr;
    m_heard.clear();
    EXPECT_EQ(Hover(), 0);
    EXPECT_EQ(m_heard, Heard{"on A"});
}

// What each kind of label tells, with notification asked for; nothing without it.
TEST_F(InfoToolHover, EachKindOfLabelTellsWhatItStandsFor)
{
    qortest::LabelsView& view = Attach();
    AddManager("first").items = {"a", "b"};
    AddManager("second").items = {"c"};
    AddTraffic().events = {"jam", "works"};
    qortest::HighlightSymbol highlight(u"Marked");
    m_requestsStart = false;
    const struct {
        unsigned source, param;
        dp::ITileObject* object;
        Heard heard;
    } cases[] = {
        {6, 1, m_symbol.get(), {"first icon 6/1", "second icon 6/1", "hovered item a"}},
        {8, 6, m_symbol.get(), {"first icon 8/6", "second icon 8/6", "hovered item a"}},
        {8, 3, m_symbol.get(), {"traffic icon 8/3", "hovered event jam"}},
        {8, 9, &highlight, {"hovered landmark Marked"}},
        {8, 5, m_symbol.get(), {}},   // no store recognises it
        {8, 10, m_symbol.get(), {}},  // a route label tells nothing
        {12, 3, m_symbol.get(), {}},  // foreign-database labels neither
        {13, 3, m_symbol.get(), {}},
        {1, 5, m_symbol.get(), {"hovered landmark "}}, // an empty landmark
        {1, 8, m_country.get(), {"request country X", "hovered landmark X"}},
        {6, 1, nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + "/" + std::to_string(c.param));
        view.labels.clear();
        EXPECT_EQ(Hover(false), -11);
        view.labels = {{Label(u"X", c.object), c.source, c.param}};
        m_heard.clear();
        EXPECT_EQ(Hover(false), 0);
        ASSERT_EQ(m_heard, Heard{"on X"}) << "highlighted, nothing told";
        view.labels = {{Label(u"X", c.object), c.source, c.param}};
        m_heard.clear();
        EXPECT_EQ(Hover(true), 0);
        Heard expected{"off X", "on X"};
        expected.insert(expected.end(), c.heard.begin(), c.heard.end());
        EXPECT_EQ(m_heard, expected);
    }
}

// A map label's landmark that cannot be made: -14, highlighted all the same.
TEST_F(InfoToolHover, AMapLabelWithoutALandmarkAnswersMinusFourteen)
{
    qortest::LabelsView& view = Attach();
    m_sdk.refuseLandmarks = true;
    view.labels = {{Label(u"X", m_country.get()), 1, 8}};
    EXPECT_EQ(Hover(), -14);
    EXPECT_EQ(m_heard, Heard{"on X"});
    EXPECT_EQ(Hover(false), 0);
}

// A lookup that starts tells the listener when it succeeds, busy around the notice; a hover that
// notifies makes the lookup of the one before stale, a hover that does not lets it complete.
TEST_F(InfoToolHover, OnlineLookupsTellOnlyTheirOwnHover)
{
    qortest::LabelsView& view = Attach();
    view.labels = {{Label(u"Austria", m_country.get()), 1, 8}};
    EXPECT_EQ(Hover(), 0);
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests[0].tag, reinterpret_cast<unsigned long>(&Tool()));
    int during = 0;
    m_app.onHovered = [&] { during = Hover(); };
    m_requests[0].Answer(u"Österreich");
    m_heard.clear();
    Tick();
    EXPECT_EQ(m_heard, Heard{"hovered landmark Österreich"});
    EXPECT_EQ(during, -10);
    m_app.onHovered = nullptr;

    // Without notification the lookup of the hover before still tells.
    EXPECT_EQ(Hover(), 0);
    ASSERT_EQ(m_requests.size(), 2u);
    EXPECT_EQ(Hover(false), 0);
    m_requests[1].Answer(u"Still");
    m_heard.clear();
    Tick();
    EXPECT_EQ(m_heard, Heard{"hovered landmark Still"});

    // A notifying hover in between: the earlier success is dropped.
    EXPECT_EQ(Hover(), 0);
    m_requests[2].Answer(u"Stale");
    m_requestsStart = false;
    EXPECT_EQ(Hover(), 0);
    m_heard.clear();
    Tick();
    EXPECT_EQ(m_heard, Heard{});
    // A failure tells nothing either.
    m_requestsStart = true;
    EXPECT_EQ(Hover(), 0);
    m_requests.back().Answer(u"", 7);
    m_heard.clear();
    Tick();
    EXPECT_EQ(m_heard, Heard{});
}

} // namespace InfoToolHover_test
} // namespace
