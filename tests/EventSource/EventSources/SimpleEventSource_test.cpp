// The simple event source: registration for its kind, the re-announcement of every record its
// data source reports, and its unregistering.
#include <EventSource/EventSources/SimpleEventSource.h>

#include <API/Parameter.h>
#include <support/EventSourceDoubles.h>
#include <support/LeastRecords.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace SimpleEventSource_test {

using namespace esm::eventsource;
using esm::datatypes::EDataType;
using esm::datatypes::IData;
using qortest::DescribedDataSource;
using qortest::JournalEventListener;
using qortest::MakeRecord;
using Journal = std::vector<std::string>;
using Kinds = pz::vector<EDataType>;

// A plain cast, so it also yields values outside the enumeration, such as -1 and 21, which the
// last test needs.
EDataType Kind(int k) { return static_cast<EDataType>(k); }

class ProbeSimple : public SimpleEventSource {
public:
    using SimpleEventSource::SimpleEventSource;
    // Opens the protected time of the last record taken; it reads 0 as long as none has been
    // stored.
    int64 LastUpdate() const { return m_lastUpdateTime; }
};

class SimpleEventSourceTest : public qortest::PlatformTest {
protected:
    // Init is left to the caller, as some tests expect it to be refused.
    pz::shared_ptr<ProbeSimple> Make(const pz::shared_ptr<DescribedDataSource>& data, int kind)
    {
        return pz::make_shared<ProbeSimple>(static_cast<EEventSourceID>(0), data, Kind(kind));
    }
};

TEST_F(SimpleEventSourceTest, AnnouncesEveryReportedRecordUnderItsDataLock)
{
    pz::shared_ptr<DescribedDataSource> data = pz::make_shared<DescribedDataSource>(Kinds{Kind(1)});
    pz::shared_ptr<ProbeSimple> source = Make(data, 1);
    ASSERT_EQ(source->Init(), 2);
    EXPECT_EQ(qortest::KindNumbers(source->GetMetadata()->GetOutputDataTypes()), std::vector<int>({1}));
    EXPECT_STREQ(source->GetMetadata()->GetOutputDataTypeDescription(Kind(1)).GetString(), "kind1");
    EXPECT_STREQ(source->GetMetadata()->GetEventSourceDescription().GetString(), "kind1");

    pz::shared_ptr<JournalEventListener> listener = pz::make_shared<JournalEventListener>();
    // A listener reads the record back on the notifying thread.
    std::vector<long> seen;
    // Reading inside the callback shows that the record is stored before listeners are told: at
    // the second announcement 200 is seen, not 100.
    listener->m_onNewData = [&](IEventSource* from, EDataType kind) { seen.push_back(from->GetData(kind, 0)->GetAcquisitionTimestamp()); };
    ASSERT_EQ(source->AddListener(qortest::WeakListener(listener)), 0);

    // Reported before any record: nothing.
    data->NotifyNewData(Kind(1));
    EXPECT_TRUE(listener->m_journal.empty());

    pz::shared_ptr<IData> third;
    for (long time : {100L, 200L, 300L}) {
        third = MakeRecord(1, time);
        // Updating the data source announces nothing by itself; the notification does. Three
        // rounds and the repeat below therefore make four entries, not seven.
        data->UpdateData(third);
        data->NotifyNewData(Kind(1));
    }
    // The same record again: no test for newness.
    data->NotifyNewData(Kind(1));
    EXPECT_EQ(listener->m_journal, Journal({"data:1", "data:1", "data:1", "data:1"}));
    EXPECT_EQ(seen, std::vector<long>({100, 200, 300, 300}));
    EXPECT_EQ(source->GetData(Kind(1), 0).get(), third.get());
    EXPECT_EQ(source->LastUpdate(), 300);
    // Ticks do nothing.
    source->UpdateState();
    // Still the four entries from before the tick: announcements come from the data source's
    // notifications alone.
    EXPECT_EQ(listener->m_journal.size(), 4u);
}

TEST_F(SimpleEventSourceTest, TakesTheRecordHeldDuringTheRegistration)
{
    pz::shared_ptr<DescribedDataSource> data = pz::make_shared<DescribedDataSource>(Kinds{Kind(13)});
    pz::shared_ptr<IData> held = MakeRecord(13, 77);
    // Stored before the event source exists and never notified, so Init itself has to fetch it.
    data->UpdateData(held);
    pz::shared_ptr<ProbeSimple> source = Make(data, 13);
    ASSERT_EQ(source->Init(), 2);
    EXPECT_EQ(source->GetData(Kind(13), 0).get(), held.get());
    EXPECT_EQ(source->LastUpdate(), 77);
}

TEST_F(SimpleEventSourceTest, RefusedRegistrationLeavesItWithoutKinds)
{
    // Kind 13 is not offered (2); a registration refused otherwise (3).
    pz::shared_ptr<DescribedDataSource> data = pz::make_shared<DescribedDataSource>(Kinds{Kind(1)});
    pz::shared_ptr<ProbeSimple> notOffered = Make(data, 13);
    // After a refusal the metadata stays empty, in its kinds as in its description, so nobody is
    // promised a kind that will not come.
    EXPECT_EQ(notOffered->Init(), 0);
    EXPECT_TRUE(notOffered->GetMetadata()->GetOutputDataTypes().empty());
    EXPECT_EQ(notOffered->GetMetadata()->GetEventSourceDescription().GetLength(), 0u);
    data->m_refuseRegistrations = 3;
    pz::shared_ptr<ProbeSimple> refused = Make(data, 1);
    EXPECT_EQ(refused->Init(), 0);
    EXPECT_TRUE(refused->GetMetadata()->GetOutputDataTypes().empty());
}

TEST_F(SimpleEventSourceTest, DestructionUnregistersFromItsKind)
{
    pz::shared_ptr<DescribedDataSource> data = pz::make_shared<DescribedDataSource>(Kinds{Kind(1)});
    pz::shared_ptr<ProbeSimple> source = Make(data, 1);
    ASSERT_EQ(source->Init(), 2);
    // Confirms that the registration was there, so that the 0 after the release has a meaning.
    ASSERT_EQ(data->GetNumberOfListenerForDataType(Kind(1)), 1);
    // Taken before the release, because the shared pointer is empty afterwards. It is compared as
    // an address and never followed.
    esm::datasource::IDataSourceListener* asListener = source.get();
    source.reset();
    EXPECT_EQ(data->GetNumberOfListenerForDataType(Kind(1)), 0);
    ASSERT_EQ(data->m_removed.size(), 1u);
    EXPECT_EQ(data->m_removed[0].first, asListener);
    EXPECT_EQ(data->m_removed[0].second, Kind(1));
    data->UpdateData(MakeRecord(1, 5));
    // The source is gone by now; this notification must find no listener to call.
    data->NotifyNewData(Kind(1));
}

TEST_F(SimpleEventSourceTest, KindOutsideTheTableStoresAndAnnouncesNothing)
{
    // A data source that offers such kinds and answers a record for them.
    class WideSource : public DescribedDataSource {
    public:
        using DescribedDataSource::DescribedDataSource;
        // Answers a record for whatever kind is asked, so an empty result below cannot be put down
        // to a data source without data.
        pz::shared_ptr<IData> GetLatestData(EDataType kind) const override { return MakeRecord(kind, 10); }
    };
    for (int kind : {-1, 21}) {
        pz::shared_ptr<WideSource> data = pz::make_shared<WideSource>(Kinds{Kind(kind)});
        pz::shared_ptr<ProbeSimple> source = pz::make_shared<ProbeSimple>(static_cast<EEventSourceID>(0), data, Kind(kind));
        pz::shared_ptr<JournalEventListener> listener = pz::make_shared<JournalEventListener>();
        // Added before Init, so that an announcement made during the registration would be heard
        // too.
        ASSERT_EQ(source->AddListener(qortest::WeakListener(listener)), 0);
        // Such a kind does not make Init fail. It is turned away later, when a record would be
        // stored: no data, no announcement and a last time of 0.
        EXPECT_EQ(source->Init(), 2) << kind;
        data->NotifyNewData(Kind(kind));
        EXPECT_TRUE(listener->m_journal.empty()) << kind;
        EXPECT_FALSE(source->GetData(Kind(kind), 0)) << kind;
        EXPECT_EQ(source->LastUpdate(), 0) << kind;
    }
}

} // namespace SimpleEventSource_test
} // namespace
