/*
 * Checks the texts SDK gives for error codes and its conversion of file and scene failures into
 * API results. The fixture puts one fake localization for the interface and one for speech into a
 * scoped registry; the prefix of a returned text shows which was asked, and their journals show
 * whether either was asked at all. The last two tests use no fixture, so the calls they make must
 * work without a platform.
 */
#include "support/FakeSdkServices.h"
#include "support/PlatformFixture.h"
#include <API/StdString.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Platform/IO/BinFile.h>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace ErrorDetails_test {

namespace {

using qorImpl::SDK;

// Platform strings hold the UTF-8 text; the localizations answer "ui:<id>" and "tts:<id>".
class ErrorDetailsTest : public qortest::PlatformTest {
protected:
    // The platform comes first because the registry's text is allocated on its heap; TearDown
    // undoes the two in reverse.
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pRegistry.reset(new qortest::ScopedRegistry());
        // Both fakes are members of the fixture, so they are still alive when TearDown drops the
        // registry that points to them.
        m_pRegistry->Lend(m_pRegistry->m_pLocalization, &m_Ui);
        m_pRegistry->Lend(m_pRegistry->m_pTTSLocalization, &m_Tts);
    }
    // The registry's text lives on the platform heap: it goes before the platform does.
    void TearDown() override
    {
        m_pRegistry.reset();
        qortest::PlatformTest::TearDown();
    }
    // Each 16-bit unit becomes one char, which restores the UTF-8 bytes because the platform
    // string holds one byte per unit. The text must not be null and must end in a zero.
    static std::string Narrow(const char16_t* text) { return std::string(text, text + std::char_traits<char16_t>::length(text)); }

    std::unique_ptr<qortest::ScopedRegistry> m_pRegistry;
    qortest::FakeLocalization m_Ui {"ui"};
    qortest::FakeLocalization m_Tts {"tts"};
};

TEST_F(ErrorDetailsTest, FixedCodesHaveTheirEnglishWordsInBothLocalizations)
{
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {0, "Success"},
        {-33, "Operation needs login"},
        {-39, "Expired"},
        {-41, "Scheduled later"},
        {-45, "SDK binaries are missing the requested capability"},
    };
    for (const auto& c : cases) {
        for (bool speech : {false, true}) {
            EXPECT_EQ(Narrow(SDK::GetErrDetails(c.code, speech)), c.text) << c.code << " speech " << speech;
            EXPECT_STREQ(SDK::GetErrDetailsA(c.code, speech), c.text) << c.code << " speech " << speech;
        }
    }
    // These texts must not pass through a localization, so neither journal may have an entry after
    // all five codes.
    EXPECT_TRUE(m_Ui.m_Asked.empty());
    EXPECT_TRUE(m_Tts.m_Asked.empty());
}

TEST_F(ErrorDetailsTest, OtherCodesAreTheTranslatedStringOfTheirId)
{
    // Codes -22 and -25 share an id on purpose of the table, and positive codes fall under the
    // common text just like unlisted negative ones. The codes with fixed words, such as -33, are
    // left to the test above.
    const struct {
        int code;
        const char* id;
    } cases[] = {
        {-1, "6D64F0A5"},   {-2, "BCF72439"},   {-3, "1D83DB1D"},   {-4, "A7BA2D7E"},   {-5, "E8541DF4"},
        {-6, "29C78349"},   {-7, "0037E882"},   {-8, "DA1FEA65"},   {-9, "88B6A9E5"},   {-10, "E887A51F"},
        {-11, "2FE6D852"},  {-12, "0A3FA19B"},  {-13, "ED7DB7C6"},  {-14, "EF0DB205"},  {-15, "C0E47E76"},
        {-16, "4FA18B78"},  {-17, "BBE23B82"},  {-18, "EF3B0CC5"},  {-19, "A87E3E68"},  {-20, "8E9509CA"},
        {-21, "1E8E8070"},  {-22, "0B7F20C0"},  {-23, "63AC6608"},  {-24, "C8C551E2"},  {-25, "0B7F20C0"},
        {-34, "33C67A58"},  {-35, "07882727"},  {-36, "B3722435"},  {-37, "73FCFADD"},
        // Every code not listed shares one text.
        {-26, "F7519567"},  {-32, "F7519567"},  {-38, "F7519567"},  {-40, "F7519567"},  {-42, "F7519567"},
        {-44, "F7519567"},  {-46, "F7519567"},  {-100, "F7519567"}, {1, "F7519567"},   {5, "F7519567"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Narrow(SDK::GetErrDetails(c.code, false)), std::string("ui:") + c.id) << c.code;
        EXPECT_EQ(Narrow(SDK::GetErrDetails(c.code, true)), std::string("tts:") + c.id) << c.code;
        EXPECT_STREQ(SDK::GetErrDetailsA(c.code, true), (std::string("tts:") + c.id).c_str()) << c.code;
    }
    // Strings the resource marks as special are asked for too.
    for (const auto& asked : m_Ui.m_Asked)
        EXPECT_TRUE(asked.second);
}

TEST_F(ErrorDetailsTest, WithoutALocalizationTheTextIsEmptyAndFixedTextsStay)
{
    // Only the interface localization is taken away, so code -1 gives an empty text there and
    // still a speech text.
    m_pRegistry->Lend(m_pRegistry->m_pLocalization, static_cast<qortest::FakeLocalization*>(nullptr));
    EXPECT_EQ(Narrow(SDK::GetErrDetails(-1, false)), "");
    EXPECT_STREQ(SDK::GetErrDetailsA(-1, false), "");
    EXPECT_EQ(Narrow(SDK::GetErrDetails(-1, true)), "tts:6D64F0A5");
    // Now the whole registry is gone. Code 0 keeps its words, while the speech text that worked a
    // moment ago becomes empty.
    qortest::ScopedRegistry::Set(nullptr);
    EXPECT_STREQ(SDK::GetErrDetailsA(0, false), "Success");
    EXPECT_STREQ(SDK::GetErrDetailsA(-1, true), "");
}

TEST_F(ErrorDetailsTest, ADiskFullFailureGivesNoSpaceOnceThenTheGenericIoError)
{
    EXPECT_EQ(SDK::GetSystemIoErrorCode(), -6);
    {
        pz::BinFile full;
        // On Linux, writes to this device fail with "no space left". The bytes may wait in a
        // buffer first, so the result of Write is not checked and the failure has to show in
        // Flush.
        ASSERT_TRUE(full.Open(u"/dev/full", pz::BinFile::eWrite));
        const char bytes[8192] = {};
        full.Write(bytes, sizeof bytes);
        EXPECT_FALSE(full.Flush());
    }
    // Reading the code also resets it: the first read gives -9 for the full disk, the second is
    // back at the generic -6.
    EXPECT_EQ(SDK::GetSystemIoErrorCode(), -9);
    EXPECT_EQ(SDK::GetSystemIoErrorCode(), -6);
}

TEST(ErrorDetails, SceneResultsBecomeApiResults)
{
    // Scene results 0 to -4 each have their own API result. The others tried, -5, 1 and -100, all
    // come out as -1.
    const struct {
        int scene;
        int api;
    } cases[] = {{0, 0}, {-1, -11}, {-2, -10}, {-3, -6}, {-4, -5}, {-5, -1}, {1, -1}, {-100, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(SDK::GetQorFromSphereError(c.scene), c.api) << c.scene;
}

TEST(ErrorDetails, ExceptionDumpsTakeAnyTextWithoutAPlatform)
{
    SDK::DumpSystemException(1, u"out of mem\u00F6ry", "heap");
    SDK::DumpSystemException(0, nullptr, nullptr);
    qor::StdString info(u"signal 11", -1);
    SDK::DumpOSExceptionInfo(2, info);
    // The dumps must leave the stored file error alone, so the generic code is still there.
    EXPECT_EQ(SDK::GetSystemIoErrorCode(), -6);
}

} // namespace

} // namespace ErrorDetails_test
} // namespace
