// The filter event source: its produced kinds in filter order and its announcements of only the
// filtered kinds, while every merged record stays readable.
#include <EventSource/EventSources/FilterEventSource.h>

#include <API/Parameter.h>
#include <support/EventSourceDoubles.h>
#include <support/LeastRecords.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace FilterEventSource_test {

using namespace esm::eventsource;
using esm::datatypes::EDataType;
using esm::datatypes::IData;
using qortest::DescribedDataSource;
using qortest::InputEventSource;
using qortest::JournalEventListener;
using qortest::MakeRecord;
using Journal = std::vector<std::string>;
using Kinds = pz::vector<EDataType>;

EDataType Kind(int k) { return static_cast<EDataType>(k); }

class FilterEventSourceTest : public qortest::PlayingGraphTest {
protected:
    pz::shared_ptr<FilterEventSource> Make(const CompositeEventSource::PInputs& inputs, const std::vector<int>& kinds)
    {
        Kinds filtered;
        for (int kind : kinds)
            filtered.push_back(Kind(kind));
        return Ready(
            pz::make_shared<FilterEventSource>(static_cast<EEventSourceID>(17), m_data, inputs, 40.0, true, filtered));
    }
};

TEST_F(FilterEventSourceTest, ProducesTheFilteredKindsTheInputsProduceInFilterOrder)
{
    struct Case {
        std::vector<int> filtered;
        std::vector<int> produced;
    };
    const Case cases[] = {
        {{14}, {14}},
        {{14, 1}, {14, 1}},
        {{13, 1}, {1}}, // 13 comes from no input
        {{}, {}},
    };
    pz::shared_ptr<InputEventSource> first = Input("E", {2});
    pz::shared_ptr<InputEventSource> input = Input("D", {1, 14});
    for (const Case& c : cases) {
        pz::shared_ptr<FilterEventSource> filter = Make({first, input}, c.filtered);
        EXPECT_EQ(qortest::KindNumbers(filter->GetMetadata()->GetOutputDataTypes()), c.produced);
        for (int kind : c.produced)
            EXPECT_EQ(std::string(filter->GetMetadata()->GetOutputDataTypeDescription(Kind(kind)).GetString()),
                      "D/" + std::to_string(kind));
        EXPECT_STREQ(filter->GetMetadata()->GetEventSourceDescription().GetString(), "COMPOSITE(E,D)");
    }
}

TEST_F(FilterEventSourceTest, AnnouncesOnlyFilteredKindsYetKeepsEveryMergedRecord)
{
    pz::shared_ptr<InputEventSource> input = Input("D", {1, 14});
    pz::shared_ptr<FilterEventSource> filter = Make({input}, {14});
    pz::shared_ptr<IData> position = MakeRecord(1, 100);
    pz::shared_ptr<IData> mount = MakeRecord(14, 200);
    input->Put(position);
    input->Put(mount);
    filter->UpdateState();
    EXPECT_EQ(m_listener->m_journal, Journal({"data:14"}));
    EXPECT_EQ(filter->GetData(Kind(1), 0).get(), position.get());
    EXPECT_EQ(filter->GetData(Kind(14), 0).get(), mount.get());
}

TEST_F(FilterEventSourceTest, EmptyFilterPassesNothing)
{
    pz::shared_ptr<InputEventSource> input = Input("D", {1, 14});
    pz::shared_ptr<FilterEventSource> filter = Make({input}, {});
    input->Put(MakeRecord(1, 100));
    input->Put(MakeRecord(14, 100));
    filter->UpdateState();
    EXPECT_TRUE(m_listener->m_journal.empty());
    EXPECT_TRUE(filter->GetData(Kind(14), 0));
}

} // namespace FilterEventSource_test
} // namespace
