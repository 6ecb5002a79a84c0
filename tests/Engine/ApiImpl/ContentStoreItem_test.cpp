/*
 * Checks that copying a content store item is all or nothing when memory runs short. A source item
 * with long texts and a filled language is assigned to a fresh item again and again, with a later
 * allocation refused each time. Every refusal must come back as -14, and the first round without
 * one ends the loop and must show a complete copy.
 */
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include <Engine/ApiImpl/ContentStoreImpl.h>

#include <gtest/gtest.h>
#include <string>

namespace {
namespace ContentStoreItem_test {

namespace {

std::u16string Units(const qor::IString& s) { return std::u16string(s.GetData(), static_cast<size_t>(s.GetLength())); }

class ContentStoreItemTest : public qortest::PlatformTest {};

// Each allocation of an item's Assign refused in turn (its texts and its language's): the item is
// a whole copy with 0, or the Assign answers -14; never 0 with a text left behind.
TEST_F(ContentStoreItemTest, AssignShortOfMemoryIsNoCopy)
{
    // The lengths differ between name, file and language name, so a text copied into the wrong
    // place would not compare equal.
    const std::u16string name(120, u'n'), file(130, u'f'), languageName(140, u'l'), code(40, u'c');
    qorImpl::CLanguage language;
    language.SetName(qorImpl::CString(languageName.c_str(), -1));
    language.SetLanguageCode(qorImpl::CString(code.c_str(), -1));
    language.SetRegionCode(qorImpl::CString(code.c_str(), -1));
    language.SetScriptCode(qorImpl::CString(code.c_str(), -1));
    // The item has no setters: the source is a stand-in that answers the texts.
    struct Source : qor::IContentStoreItem {
        qorImpl::CString m_Name, m_File;
        // Borrowed and null at first. GetLanguage dereferences it, so it must be set before the
        // item is used as a source.
        const qorImpl::CLanguage* m_pLanguage = nullptr;
        int Assign(const qor::IContentStoreItem&) override { return 0; }
        void Release() override {}
        bool IsCompleted() const override { return true; }
        const qor::IString& GetName() const override { return m_Name; }
        const qor::IString& GetFileName() const override { return m_File; }
        const qor::ILanguage& GetLanguage() const override { return *m_pLanguage; }
        uint64_t GetId() const override { return 77; }
    } from;
    ASSERT_EQ(from.m_Name.Assign(name.c_str(), -1), 0);
    ASSERT_EQ(from.m_File.Assign(file.c_str(), -1), 0);
    from.m_pLanguage = &language;

    unsigned failed = 0;
    for (uint64 k = 1;; ++k) {
        SCOPED_TRACE(k);
        // Keeps the loop finite should every round go on being refused.
        ASSERT_LT(k, 100u);
        // A new target each round, so no text from an earlier, partly finished copy can pass for a
        // copied one.
        qorImpl::CContentStoreItem copy;
        int result = 0;
        uint64 refused = 0;
        {
            qortest::ScopedCaptureLog log;
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            result = copy.Assign(from);
            // The count is read while the fault object is still alive; it ends with this block.
            refused = faults.Refused();
        }
        // k has passed the last request, so nothing was refused and this is the ordinary case.
        if (refused == 0) {
            ASSERT_EQ(result, 0);
            EXPECT_EQ(Units(copy.GetName()), name);
            EXPECT_EQ(Units(copy.GetFileName()), file);
            EXPECT_EQ(Units(copy.GetLanguage().GetName()), languageName);
            EXPECT_EQ(Units(copy.GetLanguage().GetRegionCode()), code);
            EXPECT_EQ(copy.GetId(), 77u);
            break;
        }
        EXPECT_EQ(result, -14) << "a copy missing a text passed for whole";
        ++failed;
    }
    // Two texts of the item and four of its language make six requests at least.
    EXPECT_GE(failed, 6u) << "every text of the item and its language is a request";
}

} // namespace

} // namespace ContentStoreItem_test
} // namespace
