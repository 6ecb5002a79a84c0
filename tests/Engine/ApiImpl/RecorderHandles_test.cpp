/*
 * Drives the producing handles for recorders, log metadata and record folders against a fake SDK.
 * Each block takes a handle through success, then makes the SDK refuse and expects null with the
 * SDK's result in TypedApiError. Live counts read after a handle's scope show that its object was
 * freed.
 */
#include "support/FakeSdkFixture.h"
#include <API/LogMetadata.h>
#include <API/Recorder.h>
#include <API/RecorderBookmarks.h>

#include <gtest/gtest.h>
#include <memory>

namespace {
namespace RecorderHandles_test {

namespace {

using qortest::FakeLogMetadata;
using qortest::FakeRecorder;

class RecorderHandlesTest : public qortest::FakeSdkTest {
};

TEST_F(RecorderHandlesTest, RecorderOfItsConfiguration)
{
    // The aliasing constructor owns an int while pointing at address 8. The pointer is only
    // compared, so it must never be dereferenced.
    auto config = std::shared_ptr<qor::RecorderConfiguration>(std::make_shared<int>(1),
                                                              reinterpret_cast<qor::RecorderConfiguration*>(8));
    {
        std::shared_ptr<qor::Recorder> recorder = qor::Recorder::produce(config);
        ASSERT_NE(recorder, nullptr);
        EXPECT_EQ(static_cast<const FakeRecorder*>(recorder->getConst())->m_pConfig, config);
        EXPECT_EQ(FakeRecorder::Live(), 1);
    }
    EXPECT_EQ(FakeRecorder::Live(), 0) << "freed by its own Release";

    Sdk().m_bFail = true;
    Sdk().m_Result = -14;
    EXPECT_EQ(qor::Recorder::produce(config), nullptr);
    EXPECT_EQ(qor::TypedApiError<int>::apiError, -14);
    Sdk().m_bFail = false;

    // SDKPtr is global, so it is saved and put back. EXPECT, unlike ASSERT, goes on after a
    // mismatch, so the restore still runs.
    qor::ISdk* sdk = qor::SDKPtr;
    qor::SDKPtr = nullptr;
    EXPECT_EQ(qor::Recorder::produce(config), nullptr);
    qor::SDKPtr = sdk;
}

TEST_F(RecorderHandlesTest, LogMetadataOfAPath)
{
    {
        std::shared_ptr<qor::LogMetadata> meta = qor::LogMetadata::produce(qor::String("/logs/trip.bin"));
        ASSERT_NE(meta, nullptr);
        EXPECT_EQ(static_cast<const FakeLogMetadata*>(meta->getConst())->m_Path, "/logs/trip.bin");
    }
    EXPECT_EQ(FakeLogMetadata::Live(), 0);

    // The paths are made first: an empty handle may share a default string made before this SDK
    // (by a test without one), so only what produce asks for is counted.
    const qor::String empty(""), none;
    // A difference against this count shows that empty paths are turned away before the SDK is
    // asked for metadata.
    const int produced = Sdk().m_Produced;
    EXPECT_EQ(qor::LogMetadata::produce(empty), nullptr);
    EXPECT_EQ(qor::LogMetadata::produce(none), nullptr);
    EXPECT_EQ(Sdk().m_Produced, produced) << "no metadata asked for an empty path";

    Sdk().m_bFail = true;
    Sdk().m_Result = -11;
    const qor::String path("/logs/none.bin");
    EXPECT_EQ(qor::LogMetadata::produce(path), nullptr);
    EXPECT_EQ(qor::TypedApiError<int>::apiError, -11);
}

TEST_F(RecorderHandlesTest, LogDurationFromTheFolder)
{
    qor::RecorderBookmarks folder(new qortest::FakeRecordsFolder(), qor::AdoptTag{});
    EXPECT_EQ(folder.getLogDurationInSeconds(qor::String("abcd")), 40u);
    // A folder handle around null answers 0 seconds instead of reaching through the pointer.
    const qor::RecorderBookmarks empty(nullptr, qor::AdoptTag{});
    EXPECT_EQ(empty.getLogDurationInSeconds(qor::String("abcd")), 0u);
}

} // namespace

} // namespace RecorderHandles_test
} // namespace
