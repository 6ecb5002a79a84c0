#include <Platform/Strings/DString.h>
#include <Platform/Strings/RegExp.h>
#include "support/PlatformFixture.h"
#include <gtest/gtest.h>
#include <pcre.h>
#include <string>
#include <vector>

namespace {
namespace RegExp_test {

namespace {

class RegExpTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pRe = pz::RegExp::Produce();
        ASSERT_NE(m_pRe, nullptr);
    }
    void TearDown() override
    {
        pz::RegExp::Release(m_pRe);
        qortest::PlatformTest::TearDown();
    }
    pz::RegExp& Re() { return *m_pRe; }
    pz::RegExp* m_pRe = nullptr;
};

TEST_F(RegExpTest, FullAndPartialMatchFillIntegers)
{
    ASSERT_TRUE(Re().SetPattern("(\\d+)-(\\d+)").Compile());
    int a = 0, b = 0;
    Re().AddArg(&a).AddArg(&b).SetParseString("12-34");
    EXPECT_TRUE(Re().FullMatch());
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 34);

    a = b = 0;
    Re().SetParseString("x12-34");
    EXPECT_FALSE(Re().FullMatch());
    EXPECT_TRUE(Re().PartialMatch());
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 34);
}

TEST_F(RegExpTest, FindAndConsumeWalksMatches)
{
    ASSERT_TRUE(Re().SetPattern("(\\w+)").Compile());
    pz::StringA word;
    Re().AddArg(&word).SetParseString("ab cd");
    ASSERT_TRUE(Re().FindAndConsume());
    EXPECT_STREQ(word.GetString(), "ab");
    EXPECT_STREQ(Re().AsString().GetString(), " cd");
    ASSERT_TRUE(Re().FindAndConsume());
    EXPECT_STREQ(word.GetString(), "cd");
    EXPECT_FALSE(Re().FindAndConsume());
    EXPECT_STREQ(Re().AsString().GetString(), "");
}

// A pattern that can match nothing must not make a FindAndConsume or Consume loop spin forever.
TEST_F(RegExpTest, EmptyMatchesDoNotStallLoops)
{
    ASSERT_TRUE(Re().SetPattern("(\\w*)").Compile());
    pz::StringA word;
    Re().AddArg(&word).SetParseString("ab cd");
    std::vector<std::string> got;
    for (int guard = 0; guard < 20 && Re().FindAndConsume(); ++guard)
        got.push_back(word.GetString());
    EXPECT_EQ(got, (std::vector<std::string>{"ab", "", "cd", ""}));

    // In UTF-8 mode the search after an empty match moves by a whole character.
    ASSERT_TRUE(Re().SetPattern("x*").SetUtf8(true).Compile());
    Re().ResetArgs().SetParseString("\xC3\xA9");
    int matches = 0;
    for (int guard = 0; guard < 20 && Re().FindAndConsume(); ++guard)
        ++matches;
    EXPECT_EQ(matches, 2);

    Re().SetUtf8(false).SetParseString("b");
    ASSERT_TRUE(Re().SetPattern("a*").Compile());
    Re().ResetArgs();
    EXPECT_TRUE(Re().Consume());
    EXPECT_FALSE(Re().Consume()) << "the same empty match again";
    EXPECT_STREQ(Re().AsString().GetString(), "b");
}

TEST_F(RegExpTest, ConsumeIsAnchoredAndLeavesInputOnFailure)
{
    ASSERT_TRUE(Re().SetPattern("a").Compile());
    Re().SetParseString("ba");
    EXPECT_FALSE(Re().Consume());
    EXPECT_STREQ(Re().AsString().GetString(), "ba");
    Re().SetParseString("ab");
    EXPECT_TRUE(Re().Consume());
    pz::StringA rest;
    Re().CopyToString(&rest);
    EXPECT_STREQ(rest.GetString(), "b");
}

TEST_F(RegExpTest, ReplacementsIntoTarget)
{
    pz::StringA target("untouched");
    ASSERT_TRUE(Re().SetPattern("o").SetRePattern("0").Compile());
    Re().SetReplaceString(target).SetParseString("foo");
    EXPECT_TRUE(Re().GlobalReplace());
    EXPECT_STREQ(target.GetString(), "f00");
    EXPECT_TRUE(Re().Replace());
    EXPECT_STREQ(target.GetString(), "f0o");

    Re().SetParseString("bar");
    target = "untouched";
    EXPECT_FALSE(Re().GlobalReplace());
    EXPECT_FALSE(Re().Replace());

    ASSERT_TRUE(Re().SetPattern("(\\w+)@(\\w+)").SetRePattern("\\2 at \\1 (\\0)").Compile());
    Re().SetParseString("mail bob@host now");
    EXPECT_TRUE(Re().Extract());
    EXPECT_STREQ(target.GetString(), "host at bob (bob@host)");
    EXPECT_STREQ(Re().AsString().GetString(), "mail bob@host now") << "Extract keeps the input";
}

TEST_F(RegExpTest, ReplacementsWithoutTargetFail)
{
    ASSERT_TRUE(Re().SetPattern("o").SetRePattern("0").Compile());
    Re().SetParseString("foo");
    EXPECT_FALSE(Re().GlobalReplace());
    EXPECT_FALSE(Re().Replace());
    EXPECT_FALSE(Re().Extract());
}

TEST_F(RegExpTest, OptionsTakeEffectAtCompile)
{
    ASSERT_TRUE(Re().SetPattern("abc").Compile());
    Re().SetParseString("ABC");
    Re().SetCaseless(true);
    EXPECT_TRUE(Re().Caseless());
    EXPECT_FALSE(Re().FullMatch()) << "not recompiled yet";
    ASSERT_TRUE(Re().Compile());
    EXPECT_TRUE(Re().FullMatch());
    EXPECT_EQ(Re().AllOptions(), 0x1);
    Re().ResetOptions();
    EXPECT_EQ(Re().AllOptions(), 0);
}

TEST_F(RegExpTest, OptionBitsAndNewLineField)
{
    struct Bit {
        pz::RegExp& (pz::RegExp::*set)(bool);
        bool (pz::RegExp::*get)() const;
        int bit;
    };
    const Bit bits[] = {
        {&pz::RegExp::SetCaseless, &pz::RegExp::Caseless, 0x1},
        {&pz::RegExp::SetMultiline, &pz::RegExp::Multiline, 0x2},
        {&pz::RegExp::SetDotAll, &pz::RegExp::DotAll, 0x4},
        {&pz::RegExp::SetExtended, &pz::RegExp::Extended, 0x8},
        {&pz::RegExp::SetDollarEndOnly, &pz::RegExp::DollarEndOnly, 0x20},
        {&pz::RegExp::SetExtra, &pz::RegExp::Extra, 0x40},
        {&pz::RegExp::SetUngreedy, &pz::RegExp::Ungreedy, 0x200},
        {&pz::RegExp::SetUtf8, &pz::RegExp::Utf8, 0x800},
        {&pz::RegExp::SetNoAutoCapture, &pz::RegExp::NoAutoCapture, 0x1000},
    };
    for (const Bit& b : bits) {
        Re().SetAllOptions(0);
        (Re().*b.set)(true);
        EXPECT_EQ(Re().AllOptions(), b.bit);
        EXPECT_TRUE((Re().*b.get)());
        (Re().*b.set)(false);
        EXPECT_EQ(Re().AllOptions(), 0);
    }

    Re().SetAllOptions(0x1).SetNewLineAny().SetNewLineCRLF();
    EXPECT_EQ(Re().AllOptions(), 0x300001) << "the field is cleared first, other bits stay";
    EXPECT_TRUE(Re().NewLineCR());
    EXPECT_TRUE(Re().NewLineLF());
    EXPECT_TRUE(Re().NewLineCRLF());
    EXPECT_FALSE(Re().NewLineAny());
    Re().SetNewLineAnyCRLF();
    EXPECT_TRUE(Re().NewLineAnyCRLF());
    EXPECT_TRUE(Re().NewLineAny());
    EXPECT_TRUE(Re().NewLineCR());
    EXPECT_FALSE(Re().NewLineLF());
}

TEST_F(RegExpTest, NewLineConventionReachesPcre)
{
    ASSERT_TRUE(Re().SetPattern("^b").SetMultiline(true).SetNewLineCR().Compile());
    Re().SetParseString("a\nb");
    EXPECT_FALSE(Re().PartialMatch());
    Re().SetParseString("a\rb");
    EXPECT_TRUE(Re().PartialMatch());
}

TEST_F(RegExpTest, SeventeenthArgIsIgnored)
{
    std::string pattern;
    for (int i = 0; i < 17; ++i)
        pattern += "(\\d)";
    ASSERT_TRUE(Re().SetPattern(pattern.c_str()).Compile());
    int v[17] = {};
    for (int& x : v)
        Re().AddArg(&x);
    EXPECT_EQ(Re().ArgCount(), 16);
    Re().SetParseString("12345678901234567");
    EXPECT_TRUE(Re().FullMatch());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(v[i], (i + 1) % 10) << i;
    EXPECT_EQ(v[16], 0);
}

TEST_F(RegExpTest, ArgumentTypesAndConversionFailure)
{
    ASSERT_TRUE(Re().SetPattern("(\\w)(\\w)(\\w) (-?\\d+) (\\d+) (\\d+) ([\\d.]+) (\\w+) (\\w+)").Compile());
    char c = 0;
    signed char sc = 0;
    unsigned char uc = 0;
    short s = 0;
    unsigned short us = 0;
    unsigned long ul = 0;
    double d = 0;
    pz::StringA word;
    Re().AddArg(&c).AddArg(&sc).AddArg(&uc).AddArg(&s).AddArg(&us).AddArg(&ul).AddArg(&d).AddArg(static_cast<void*>(nullptr)).AddArg(&word);
    Re().SetParseString("xyz -300 65535 4000000000 2.5 skip kept");
    ASSERT_TRUE(Re().FullMatch());
    EXPECT_EQ(c, 'x');
    EXPECT_EQ(sc, 'y');
    EXPECT_EQ(uc, 'z');
    EXPECT_EQ(s, -300);
    EXPECT_EQ(us, 65535);
    EXPECT_EQ(ul, 4000000000ul);
    EXPECT_DOUBLE_EQ(d, 2.5);
    EXPECT_STREQ(word.GetString(), "kept");

    // 65536 does not fit an unsigned short: the match fails and the input stays.
    Re().SetParseString("xyz -300 65536 1 2.5 skip kept");
    EXPECT_FALSE(Re().FullMatch());
    EXPECT_FALSE(Re().Consume());
    EXPECT_STREQ(Re().AsString().GetString(), "xyz -300 65536 1 2.5 skip kept");
}

TEST_F(RegExpTest, NoMatchBeforeCompileAfterResetOrBadPattern)
{
    Re().SetPattern("a").SetParseString("a");
    EXPECT_FALSE(Re().PartialMatch()) << "never compiled";
    ASSERT_TRUE(Re().Compile());
    EXPECT_TRUE(Re().PartialMatch());
    Re().ResetCompiler();
    EXPECT_FALSE(Re().PartialMatch());

    EXPECT_FALSE(Re().SetPattern("(unclosed").Compile());
    EXPECT_FALSE(Re().PartialMatch());

    int n = 0;
    pz::StringA target;
    ASSERT_TRUE(Re().SetPattern("(\\d)").SetRePattern("x").SetCaseless(true).Compile());
    Re().AddArg(&n).SetReplaceString(target).SetParseString("7");
    Re().Reset();
    EXPECT_EQ(Re().ArgCount(), 0);
    EXPECT_EQ(Re().AllOptions(), 0);
    EXPECT_STREQ(Re().Pattern().GetString(), "");
    EXPECT_STREQ(Re().RePattern().GetString(), "");
    EXPECT_FALSE(Re().PartialMatch());
    EXPECT_STREQ(Re().AsString().GetString(), "7") << "the parse text stays";
    ASSERT_TRUE(Re().SetPattern("7").SetRePattern("8").Compile());
    EXPECT_TRUE(Re().Replace());
    EXPECT_STREQ(target.GetString(), "8") << "the replace target stays";
}

TEST_F(RegExpTest, ParseStringIsCopiedAndCounted)
{
    std::string caller = "id=42;";
    ASSERT_TRUE(Re().SetPattern("id=(\\d+)").Compile());
    int id = 0;
    Re().AddArg(&id).SetParseString(caller.c_str(), 4);
    caller = "gone";
    EXPECT_TRUE(Re().FullMatch());
    EXPECT_EQ(id, 4);
    // Reparsing the object's own remaining text.
    Re().SetParseString("id=7 id=8");
    ASSERT_TRUE(Re().FindAndConsume());
    pz::StringA rest = Re().AsString();
    Re().SetParseString(rest);
    ASSERT_TRUE(Re().FindAndConsume());
    EXPECT_EQ(id, 8);
}

TEST_F(RegExpTest, MatchLimitMakesRunawayMatchFail)
{
    std::string text(30, 'a');
    ASSERT_TRUE(Re().SetPattern("(a+)+b").SetMatchLimit(1000).Compile());
    Re().SetParseString(text.c_str());
    EXPECT_FALSE(Re().PartialMatch());
    EXPECT_EQ(Re().MatchLimit(), 1000);
}

// Release gives back everything the object took, compiled expression included; null gives back
// nothing.
TEST_F(RegExpTest, ReleaseReturnsAllItsMemoryAndNullNone)
{
    const long before = Mem()->GetCurrentAllocSize();
    pz::RegExp* re = pz::RegExp::Produce();
    ASSERT_NE(re, nullptr);
    int n = 0;
    ASSERT_TRUE(re->SetPattern("(\\d+)").Compile());
    re->AddArg(&n).SetParseString("42");
    ASSERT_TRUE(re->FullMatch());
    EXPECT_EQ(n, 42);
    EXPECT_GT(Mem()->GetCurrentAllocSize(), before);
    pz::RegExp::Release(re);
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
    pz::RegExp::Release(nullptr);
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
}

// PCRE allocates its compiled expressions from the platform heap, where they are counted, and
// fails cleanly when the heap refuses.
TEST_F(RegExpTest, PcreMemoryGoesThroughPlatformHeap)
{
    const long before = Mem()->GetCurrentAllocSize();
    const char* error = nullptr;
    int offset = 0;
    pcre* re = pcre_compile("(a|b|c)+[0-9]{1,40}x", 0, &error, &offset, nullptr);
    ASSERT_NE(re, nullptr) << error;
    size_t size = 0;
    ASSERT_EQ(pcre_fullinfo(re, nullptr, PCRE_INFO_SIZE, &size), 0);
    EXPECT_GE(Mem()->GetCurrentAllocSize() - before, static_cast<long>(size));
    EXPECT_EQ(pz::MemMgr::Size(re), size) << "the block carries the platform heap's header";
    pcre_free(re);
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);

    Re().SetPattern("(a|b)+c");
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        EXPECT_FALSE(Re().Compile());
    }
    EXPECT_TRUE(Re().Compile());
}

TEST(RegExpLife, ProduceFailsWithoutHeap)
{
    // No platform: nothing to allocate from.
    EXPECT_EQ(pz::RegExp::Produce(), nullptr);
}

} // namespace

} // namespace RegExp_test
} // namespace
