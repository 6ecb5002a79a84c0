// The log writer configuration: its field order, the duration and description conversions and
// what its destruction releases.
#include <EventSource/DataStorage/LogWriterConfiguration.h>

#include <support/LogWriterDoubles.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace {
namespace LogWriterConfiguration_test {

using esm::datastorage::TLogWriterConfiguration;

class LogWriterConfigurationTest : public qortest::PlatformTest {};

// Counts its destructions in an int owned by the test, so the test can tell when the last owner of
// a shared recorder let go. The int must outlive every recorder that points to it.
class CountedCameraRecorder : public qortest::ScriptedCameraRecorder {
public:
    explicit CountedCameraRecorder(int* destroyed) : m_destroyed(destroyed) {}
    ~CountedCameraRecorder() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

TEST_F(LogWriterConfigurationTest, FieldsInDeclarationOrder)
{
    TLogWriterConfiguration c;
    // Addresses of the members in the expected order. Moving a member in the struct makes one
    // neighbouring pair compare the wrong way round, and the failure prints the index of the later
    // of the two.
    const char* fields[] = {
        reinterpret_cast<const char*>(&c.m_logFolder),         reinterpret_cast<const char*>(&c.m_deviceModel),
        reinterpret_cast<const char*>(&c.m_cameraRecorder),    reinterpret_cast<const char*>(&c.m_frameWidth),
        reinterpret_cast<const char*>(&c.m_frameHeight),       reinterpret_cast<const char*>(&c.m_recordAudio),
        reinterpret_cast<const char*>(&c.m_cameraOption),      reinterpret_cast<const char*>(&c.m_minDurationSeconds),
        reinterpret_cast<const char*>(&c.m_dataSourceDescription), reinterpret_cast<const char*>(&c.m_recordedTypes),
    };
    for (std::size_t i = 1; i < sizeof fields / sizeof fields[0]; ++i)
        EXPECT_LT(fields[i - 1], fields[i]) << "field " << i;
    EXPECT_EQ(sizeof c.m_frameWidth, 4u);
    EXPECT_EQ(sizeof c.m_minDurationSeconds, 4u);
    EXPECT_FALSE(c.m_cameraRecorder);
    EXPECT_TRUE(c.m_recordedTypes.empty());
}

TEST_F(LogWriterConfigurationTest, DurationBeyondThirtyTwoBitsBecomesAllOnes)
{
    struct Case {
        uint64 seconds;
        uint32 expected;
    };
    // The cases straddle the 32-bit limit: 0xFFFFFFFF still maps to itself and 0x100000000 is the
    // first value to saturate. Plain truncation would turn 0x100000000 into 0 and 0x100000005 into
    // 5, a very short minimum instead of a very long one.
    const Case cases[] = {
        {0, 0},
        {30, 30},
        {0x7FFFFFFFull, 0x7FFFFFFFu},
        {0xFFFFFFFEull, 0xFFFFFFFEu},
        {0xFFFFFFFFull, 0xFFFFFFFFu},
        {0x100000000ull, 0xFFFFFFFFu},
        {0x100000005ull, 0xFFFFFFFFu}, // not its low bits
        {UINT64_MAX, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TLogWriterConfiguration::MinDurationSeconds(c.seconds), c.expected) << c.seconds;
    // A saturated value reads as -1 once taken as signed; the low 32 bits of 1 << 40 would give 0.
    EXPECT_EQ(static_cast<int32>(TLogWriterConfiguration::MinDurationSeconds(1ull << 40)), -1);
}

TEST_F(LogWriterConfigurationTest, DescriptionNamesLiveOrLogSources)
{
    EXPECT_STREQ(pz::StringA(TLogWriterConfiguration::DataSourceDescription(true)).GetPtr(), "Sensors DS");
    EXPECT_STREQ(pz::StringA(TLogWriterConfiguration::DataSourceDescription(false)).GetPtr(), "Log DS");
}

TEST_F(LogWriterConfigurationTest, CopiesShareTheCameraRecorderUntilTheLastGoes)
{
    int destroyed = 0;
    // On the heap, so the test picks the moment of destruction, after the scope of the
    // configuration it was assigned from.
    auto* copy = new TLogWriterConfiguration;
    {
        TLogWriterConfiguration original;
        original.m_logFolder = u"/records";
        original.m_deviceModel = u"Phone 7";
        original.m_cameraRecorder = pz::make_shared<CountedCameraRecorder>(&destroyed);
        original.m_dataSourceDescription = TLogWriterConfiguration::DataSourceDescription(true);
        original.m_recordedTypes.push_back(TLogWriterConfiguration::TRecordedType(esm::datatypes::DT_Position, pz::StringW(u"GNSS")));
        *copy = original;
    }
    // The assigned-from configuration is gone, yet the copy still holds a reference to the
    // recorder.
    EXPECT_EQ(destroyed, 0);
    ASSERT_EQ(copy->m_recordedTypes.size(), 1u);
    EXPECT_STREQ(pz::StringA(copy->m_recordedTypes[0].second).GetPtr(), "GNSS");
    EXPECT_STREQ(pz::StringA(copy->m_logFolder).GetPtr(), "/records");
    delete copy; // the leak check of the sanitizer build sees the strings and the vector go
    // Exactly one: the copy held the last reference, and a second release would show as 2.
    EXPECT_EQ(destroyed, 1);
}

} // namespace LogWriterConfiguration_test
} // namespace
