#pragma once
// The fixture of the file position readers' tests.
#include <support/PlatformFixture.h>
#include <support/PositionLogFiles.h>

#include <gtest/gtest.h>

#include <optional>

namespace qortest {

// A fixture over one reader of the kind: Read gives what a fresh reader plays of the bytes, in a
// file named fileName (the fixture's default name when empty), and checks how Init went.
template <class Reader> class PositionLogTest : public PlatformTest {
protected:
    explicit PositionLogTest(const char* defaultName) : m_defaultName(defaultName) {}
    // The reader's records go while the platform still runs: the platform's heap would keep
    // blocks freed after it stopped for its orphan report.
    void TearDown() override
    {
        m_slot.reset();
        PlatformTest::TearDown();
    }
    std::vector<pz::shared_ptr<esm::datatypes::IPosition>> Read(const std::string& bytes, bool expectInit = true,
                                                                const std::string& fileName = std::string())
    {
        m_slot.emplace();
        bool initialised = false;
        auto records = InitAndPlay(m_reader, bytes, fileName.empty() ? m_defaultName : fileName, initialised);
        EXPECT_EQ(initialised, expectInit) << bytes;
        return records;
    }
    std::optional<Reader> m_slot{std::in_place};
    // Re-made in place by each Read.
    Reader& m_reader = *m_slot;

private:
    std::string m_defaultName;
};

} // namespace qortest
