// Binding a data source to a map scene object: only the position tracker takes it, every time it
// is given, and the source followed before stops hearing from the tracker.
#include <Engine/ApiImpl/MapSceneObjectImpl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace PositionTrackerDataSource_test {

using Tracker = qorImpl::CPositionTrackerSceneObject;

// A source that journals what it is asked: "add <type>" and "remove".
class JournalSource : public qor::sense::IDataSource {
public:
    int addListener(qor::Listener<qor::sense::IDataSourceListener>, qor::sense::EDataType type,
                    const qor::List<qor::Parameter>&, bool) override
    {
        m_journal.push_back("add " + std::to_string(int(type)));
        return 0;
    }
    void removeListener(qor::Listener<qor::sense::IDataSourceListener>) override
    {
        m_journal.push_back("remove");
    }
    std::vector<std::string> m_journal;
};

// A plain 3D model object.
class ModelObject : public qorImpl::CMapSceneObject {
public:
    void Release() override {}
};

// The handle borrows the object; the test owns it.
qor::MapSceneObject HandleOf(qorImpl::CMapSceneObject& object)
{
    return qor::MapSceneObject(&object, qor::AdoptTag{}, nullptr);
}

TEST(PositionTrackerDataSource, APlainObjectIsLeftAloneAndTakesNoReference)
{
    ModelObject model;
    EXPECT_EQ(model.GetType(), qorImpl::eSceneObjectModel);
    qor::MapSceneObject handle = HandleOf(model);
    auto source = std::make_shared<JournalSource>();
    const long before = source.use_count();
    qorImpl::SetPositionTrackerSceneObjectDataSource(handle, source);
    EXPECT_EQ(source.use_count(), before);
    EXPECT_TRUE(source->m_journal.empty());
}

TEST(PositionTrackerDataSource, TheTrackerTakesEverySourceEvenTheOneItFollowsAndAnEmptyOneDetaches)
{
    auto tracker = std::make_shared<Tracker>();
    EXPECT_EQ(tracker->GetType(), qorImpl::eSceneObjectPositionTracker);
    qor::MapSceneObject handle = HandleOf(*tracker);
    auto first = std::make_shared<JournalSource>();
    const long before = first.use_count();

    qorImpl::SetPositionTrackerSceneObjectDataSource(handle, first);
    EXPECT_EQ(first->m_journal, (std::vector<std::string>{"add 9"}));
    EXPECT_EQ(tracker->GetDataSource().lock(), first);
    EXPECT_EQ(first.use_count(), before) << "the tracker follows its source weakly";

    // Not short-circuited: the same source is left and taken again.
    qorImpl::SetPositionTrackerSceneObjectDataSource(handle, first);
    EXPECT_EQ(first->m_journal, (std::vector<std::string>{"add 9", "remove", "add 9"}));

    qorImpl::SetPositionTrackerSceneObjectDataSource(handle, nullptr);
    EXPECT_EQ(first->m_journal.back(), "remove");
    EXPECT_EQ(first->m_journal.size(), 4u);
    EXPECT_FALSE(tracker->GetDataSource().lock());
    EXPECT_EQ(tracker->GetPositionAccuracy(), 0.0);
}

TEST(PositionTrackerDataSource, WithCompassRotationTheTrackerAlsoListensToTheCompass)
{
    auto tracker = std::make_shared<Tracker>();
    tracker->SetMapOrientation(qor::EFollowPositionMapRotationCompass, 0.0, false);
    qor::MapSceneObject handle = HandleOf(*tracker);
    auto source = std::make_shared<JournalSource>();
    qorImpl::SetPositionTrackerSceneObjectDataSource(handle, source);
    EXPECT_EQ(source->m_journal, (std::vector<std::string>{"add 9", "add 5"}));
}

} // namespace PositionTrackerDataSource_test
} // namespace
