// The debug holders: the routing side keeps nothing, the navigation side one word of bits that
// lives as long as the process.
#include <Routing/Description/NavigationDbg.h>
#include <Routing/Description/RoutingDbg.h>

#include <gtest/gtest.h>

#include <functional>

namespace {
namespace RoutingDbg_test {

void ExpectRoutingKeepsNothing()
{
    const struct {
        const char* what;
        pz::StringW (*get)();
    } paths[] = {
        {"GetDumpPath", &RoutingDbg::GetDumpPath},
        {"GetTraffReplayDumpPath", &RoutingDbg::GetTraffReplayDumpPath},
        {"GetRouteLinksDumpPath", &RoutingDbg::GetRouteLinksDumpPath},
        {"GetFavoriteRouteLinksDumpPath", &RoutingDbg::GetFavoriteRouteLinksDumpPath},
    };
    for (const auto& p : paths)
        EXPECT_EQ(p.get().GetLength(), 0u) << p.what;
    EXPECT_EQ(RoutingDbg::GetRoutingModifiers(), 0u);
}

// The order matters: the second test sees what the first left behind.
TEST(DebugHolders, RoutingKeepsNothingAndNavigationStoresItsBits)
{
    ExpectRoutingKeepsNothing();
    RoutingDbg::SetDumpPath(u"dumps");
    RoutingDbg::SetRouteName(u"r");
    RoutingDbg::SetRoutingModifiers(5);
    ExpectRoutingKeepsNothing();

    EXPECT_EQ(NavigationDbg::GetModifiers(), 0);
    struct Case {
        int stored, mask;
        bool set;
    } cases[] = {
        {6, 2, true}, {6, 1, false}, {6, 0, false}, {6, 4, true}, {6, 9, false}, {6, 0x7FFFFFFF, true},
        // A negative word is stored as it is: every non-zero mask shares one of its bits.
        {-1, 1, true}, {-1, int(0x80000000u), true}, {-1, 0, false},
    };
    for (const Case& c : cases) {
        NavigationDbg::SetModifiers(c.stored);
        EXPECT_EQ(NavigationDbg::GetModifiers(), c.stored);
        EXPECT_EQ(NavigationDbg::IsModifierSet(c.mask), c.set) << c.stored << " & " << c.mask;
    }
    NavigationDbg::SetModifiers(6);
}

TEST(DebugHolders, TheWordOutlivesATestAndTheRoutingAnswersStayEmpty)
{
    EXPECT_EQ(NavigationDbg::GetModifiers(), 6);
    ExpectRoutingKeepsNothing();
}

TEST(DebugHolders, TheSearchReplayIsNotSupportedAndCallsNothing)
{
    int links = 0, meets = 0;
    const pz::function<bool, const RoutingDbg::TProgressLink&, unsigned int> onLink =
        [&links](const RoutingDbg::TProgressLink&, unsigned int) { return ++links > 0; };
    const pz::function<bool, const RoutingDbg::TMeetLink&> onMeet = [&meets](const RoutingDbg::TMeetLink&) {
        return ++meets > 0;
    };
    EXPECT_EQ(RoutingDbg::ParseDijkstraProgress(onLink, onMeet), -4);
    EXPECT_EQ(links, 0);
    EXPECT_EQ(meets, 0);
}

} // namespace RoutingDbg_test
} // namespace
