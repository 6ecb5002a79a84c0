#include "support/CaptureLog.h"
#include "support/HostHooks.h"
#include "support/PlatformFixture.h"
#include <Platform/Strings/BidiParser.h>
#include <Platform/Strings/LanguageCode.h>
#include <Platform/Strings/String.h>
#include <Platform/Utils/Platform.h>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unicode/uclean.h>

namespace {
namespace BidiParser_test {

namespace {

using namespace pz;

std::string Hex(const std::u16string& s)
{
    std::string out;
    char unit[8];
    for (char16_t c : s) {
        std::snprintf(unit, sizeof unit, "%04X ", static_cast<unsigned>(c));
        out += unit;
    }
    return out;
}

int32 Script(const char* s)
{
    return static_cast<int32>(static_cast<uint32>(static_cast<unsigned char>(s[0])) |
                              static_cast<uint32>(static_cast<unsigned char>(s[1])) << 8 |
                              static_cast<uint32>(static_cast<unsigned char>(s[2])) << 16 |
                              static_cast<uint32>(static_cast<unsigned char>(s[3])) << 24);
}

// The interface language comes from the host; the test sets its script.
class LanguageHooks : public qortest::TimerHostHooks {
public:
    TLanguageCode GetInterfaceLanguage() const override { return m_Lang; }
    TLanguageCode m_Lang;
};

class Bidi : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        Platform::RegisterExtFunct(&m_Hooks);
    }
    void SetInterface(bool rtl) { m_Hooks.m_Lang.m_Script = Script(rtl ? "Arab" : "Latn"); }
    std::u16string Visual(const std::u16string& in)
    {
        StringW src(in.c_str());
        StringW out;
        const int n = m_Parser.Logical2Visual(src, out);
        EXPECT_EQ(static_cast<uint32>(n), out.GetLength()) << Hex(in);
        return out.GetString();
    }

    LanguageHooks m_Hooks;
    ICUBidiParser m_Parser;
};

TEST_F(Bidi, VisualOrderMirroringAndShaping)
{
    struct {
        bool rtlInterface;
        std::u16string in;
        std::u16string out;
    } cases[] = {
        {false, u"", u""},
        {false, u"Main Street 12", u"Main Street 12"},
        {true, u"Main Street 12", u"Main Street 12"},
        {false, u"\u05D0\u05D1\u05D2", u"\u05D2\u05D1\u05D0"},
        // Paragraph level from the first strong character, the interface deciding only without
        // one: default-LTR and default-RTL, never a forced direction.
        {false, u"1 2", u"1 2"},
        {true, u"1 2", u"2 1"},
        {true, u"a!", u"a!"},
        {false, u"\u05D0!", u"!\u05D0"},
        // Mirrored brackets inside a right-to-left run; U+200F follows the first ')'.
        {false, u"\u05D0(\u05D1)", u"\u200F(\u05D1)\u05D0"},
        {false, u"f(x) g(y)", u"f(x)\u200F g(y)"},
        // Letters in presentation forms; the lam-alef ligature keeps the length with a space.
        {false, u"\u0628\u0628", u"\uFE90\uFE91"},
        {false, u"\u0644\u0627\u0628", u"\uFE8F \uFEFB"},
        // Markup and control characters are dropped.
        {false, u"a[b]c", u"abc"},
        {false, u"x\ty\nz^{}~", u"xyz"},
    };
    for (const auto& c : cases) {
        SetInterface(c.rtlInterface);
        EXPECT_EQ(Hex(Visual(c.in)), Hex(c.out)) << Hex(c.in) << (c.rtlInterface ? " rtl" : " ltr");
    }
}

// Callers size the buffer to the input: outLen units and a terminator, while the mark after ')'
// makes the visual text one unit longer.
TEST_F(Bidi, BufferFormNeverWritesPastTheBuffer)
{
    struct {
        std::u16string in;
        int outLen;
        std::u16string out;
    } cases[] = {
        {u"f(x) g(y)", 9, u"f(x) g(y)"},
        {u"\u05D0(\u05D1)", 4, u"(\u05D1)\u05D0"},
        {u"(", 1, u"("},
        {u"abcdef", 3, u"abc"},
        {u"abc", 0, u""},
    };
    for (const auto& c : cases) {
        // Exact size on the heap for the sanitizer, a guard unit for the plain build.
        std::unique_ptr<wchar[]> out(new wchar[c.outLen + 2]);
        for (int i = 0; i < c.outLen + 2; ++i)
            out[i] = 0xAAAA;
        const int n = m_Parser.Logical2Visual(c.in.c_str(), static_cast<int>(c.in.size()), out.get(), c.outLen);
        EXPECT_EQ(n, static_cast<int>(c.out.size())) << Hex(c.in);
        EXPECT_EQ(Hex(out.get()), Hex(c.out)) << Hex(c.in);
        EXPECT_EQ(out[c.outLen + 1], 0xAAAA) << Hex(c.in);
    }
    // The string form makes room for the mark; fixed storage cuts to what it holds.
    EXPECT_EQ(Hex(Visual(u"f(x) g(y)")), Hex(u"f(x)\u200F g(y)"));
    TextW<6> fixed;
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(m_Parser.Logical2Visual(StringW(u"abcdefgh"), fixed), 5);
    EXPECT_EQ(std::u16string(fixed.GetString()), u"abcde");
    EXPECT_EQ(log.Matching("RUNTIME ASSERTION").size(), 0u);
    // One string as both source and destination.
    StringW same(u"\u05D0\u05D1");
    EXPECT_EQ(m_Parser.Logical2Visual(same, same), 2);
    EXPECT_EQ(std::u16string(same.GetString()), u"\u05D1\u05D0");
}

// ICU's allocator, made to refuse while a test asks; otherwise the C heap (ICU's own default), so
// that it can stay installed for the rest of the program.
bool g_bIcuRefuses = false;
void* IcuAlloc(const void*, size_t size) { return g_bIcuRefuses ? nullptr : std::malloc(size); }
void* IcuRealloc(const void*, void* p, size_t size) { return g_bIcuRefuses ? nullptr : std::realloc(p, size); }
void IcuFree(const void*, void* p) { std::free(p); }

struct ScopedIcuRefusal {
    ScopedIcuRefusal()
    {
        UErrorCode status = U_ZERO_ERROR;
        u_setMemoryFunctions(nullptr, IcuAlloc, IcuRealloc, IcuFree, &status);
        ok = U_SUCCESS(status);
        g_bIcuRefuses = ok;
    }
    ~ScopedIcuRefusal() { g_bIcuRefuses = false; }
    bool ok;
};

TEST_F(Bidi, IcuFailureLeavesTheTextUnchanged)
{
    const std::u16string in = u"\u05D0[b]";
    // Warm up first: ICU keeps nothing from a failed call, but its lazy set-up should not be the
    // part that fails.
    ASSERT_EQ(Hex(Visual(in)), Hex(u"b\u05D0"));
    wchar out[8];
    {
        ScopedIcuRefusal refusal;
        ASSERT_TRUE(refusal.ok);
        // Open refused: the parser has no transform of its own and the transform cannot make one.
        ICUBidiParser orphan;
        EXPECT_EQ(orphan.Logical2Visual(in.c_str(), 4, out, 4), 0);
        EXPECT_EQ(std::u16string(out), in);
        // Transform refused its working memory on a parser that never ran.
        g_bIcuRefuses = false;
        ICUBidiParser fresh;
        g_bIcuRefuses = true;
        EXPECT_EQ(fresh.Logical2Visual(in.c_str(), 4, out, 3), 0);
        EXPECT_EQ(std::u16string(out), u"\u05D0[b");
    }
    EXPECT_EQ(m_Parser.Logical2Visual(in.c_str(), 4, out, 4), 2);
    EXPECT_EQ(Hex(out), Hex(u"b\u05D0"));
}

TEST_F(Bidi, RemoveBidiMarks)
{
    struct {
        std::u16string text;
        int count;
        std::u16string kept;
    } cases[] = {
        {u"x~y^z", 5, u"xyz"},
        {u"\t{a}\n\x1F b", 8, u"a b"},
        {u"a[b]c", 3, u"ab"},
        {u"abc", 0, u""},
    };
    for (const auto& c : cases) {
        std::u16string buf = c.text;
        EXPECT_EQ(m_Parser.RemoveBidiMarks(&buf[0], c.count), static_cast<int>(c.kept.size())) << Hex(c.text);
        EXPECT_EQ(std::u16string(buf.c_str()), c.kept) << Hex(c.text);
    }
}

TEST_F(Bidi, EllipsisDirectionMark)
{
    struct {
        bool rtlInterface;
        std::u16string text;
        int index;
        std::u16string mark;
    } cases[] = {
        {false, u"\u0633\u0644\u0627\u0645", 1, u"\u200F"},
        {false, u"\u0633\u0644 x", 2, u"\u200F"},
        {false, u"abc", 1, u""},
        {false, u"a b", 1, u""},
        {false, u" \u0633", 0, u""},
        {true, u"abc", 1, u"\u200E"},
        {true, u"\u0633 ", 1, u"\u200E"},
        {true, u"\u0633\u0644", 0, u""},
        // Outside the text: nothing to decide on.
        {false, u"\u0633", 1, u""},
    };
    for (const auto& c : cases) {
        SetInterface(c.rtlInterface);
        StringW text(c.text.c_str());
        BaseBidiParser::AdjustEllipsis(text, c.index);
        EXPECT_EQ(Hex(text.GetString()), Hex(c.text + c.mark)) << Hex(c.text) << " @" << c.index;
    }
}

} // namespace

} // namespace BidiParser_test
} // namespace
