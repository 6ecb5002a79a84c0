#include <Platform/Utils/Library.h>
#include <support/CaptureLog.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

namespace {
namespace Library_test {

using pz::Library;
using pz::shared_ptr;
using pz::System;

namespace {

class LibraryTest : public qortest::PlatformTest {};

const char16_t* const kLibM = u"libm.so.6";
const char16_t* const kMissing = u"libqor-no-such-library.so";

TEST_F(LibraryTest, SameNameSharesOneObjectOtherSpellingsLoadAgain)
{
    shared_ptr<Library> a = Library::Produce(kLibM);
    ASSERT_TRUE(a);
    shared_ptr<Library> b = Library::Produce(kLibM);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a.use_count(), 2);

    // The registry compares names exactly: another path form of the same file is another object
    // (the loader counts both opens), another case is not found at all.
    shared_ptr<Library> byPath = Library::Produce(u"/usr/lib/x86_64-linux-gnu/libm.so.6");
    ASSERT_TRUE(byPath);
    EXPECT_NE(byPath.get(), a.get());
    EXPECT_EQ(byPath->GetHandle(), a->GetHandle());
    EXPECT_FALSE(Library::Produce(u"LIBM.SO.6"));
}

TEST_F(LibraryTest, RegistryDoesNotKeepALibraryAlive)
{
    shared_ptr<Library> a = Library::Produce(kLibM);
    ASSERT_TRUE(a);
    pz::weak_ptr<Library> seen(a);
    a.reset();
    EXPECT_TRUE(seen.expired());
    // Loaded again from scratch: a fresh object with a working handle.
    shared_ptr<Library> again = Library::Produce(kLibM);
    ASSERT_TRUE(again);
    EXPECT_EQ(again.use_count(), 1);
    EXPECT_NE(again->FindSymbol("cos"), nullptr);
}

TEST_F(LibraryTest, MissingLibraryLogsReasonAtInfoAndGivesNothing)
{
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(Library::Produce(kMissing));
    const std::vector<qortest::LogLine> failed = log.Matching("Failed, reason ");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].level, 2);
    EXPECT_NE(failed[0].text.find("<Platform><"), std::string::npos);
    EXPECT_NE(failed[0].text.find("libqor-no-such-library.so"), std::string::npos) << failed[0].text;

    EXPECT_FALSE(System::GetLibraryProc(kMissing, "cos"));
    EXPECT_FALSE(Library::Produce(nullptr));
    EXPECT_FALSE(Library::Produce(u""));
}

TEST_F(LibraryTest, EntryPointKeepsLibraryLoadedMissingSymbolIsNull)
{
    shared_ptr<System::PLibraryProc> missing = System::GetLibraryProc(kLibM, "qor_no_such_symbol");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->GetEntry(), nullptr);
    EXPECT_TRUE(missing->GetLibrary());

    shared_ptr<System::PLibraryProc> cosProc = System::GetLibraryProc(kLibM, "cos");
    ASSERT_TRUE(cosProc);
    ASSERT_NE(cosProc->GetEntry(), nullptr);
    // Both entries hold the one shared library; the temporary reference of the lookup is gone.
    EXPECT_EQ(cosProc->GetLibrary().get(), missing->GetLibrary().get());
    EXPECT_EQ(cosProc->GetLibrary().use_count(), 2);
    missing.reset();
    auto cosFn = reinterpret_cast<double (*)(double)>(cosProc->GetEntry());
    EXPECT_DOUBLE_EQ(cosFn(0.0), 1.0);
}

} // namespace

} // namespace Library_test
} // namespace
