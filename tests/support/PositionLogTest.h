#pragma once
// The fixture of the file position readers' tests.
#include <support/PlatformFixture.h>
#include <support/PositionLogFiles.h>

#include <gtest/gtest.h>

namespace qortest {

// A fixture over one reader of the kind: Read gives what a fresh reader plays of the bytes, in a
// file named fileName (the fixture's default name when empty), and checks how Init went.
template <class Reader> class PositionLogTest : public PlatformTest {
protected:
    explicit PositionLogTest(const char* defaultName) : m_defaultName(defaultName) {}
    std::vector<pz::shared_ptr<esm::datatypes::IPosition>> Read(const std::string& bytes, bool expectInit = true,
                                                                const std::string& fileName = std::string())
    {
        m_reader = Reader();
        bool initialised = false;
        auto records = InitAndPlay(m_reader, bytes, fileName.empty() ? m_defaultName : fileName, initialised);
        EXPECT_EQ(initialised, expectInit) << bytes;
        return records;
    }
    Reader m_reader;

private:
    std::string m_defaultName;
};

} // namespace qortest
