// Cutting a state or country code out of a stored location name.
#include "support/PlatformFixture.h"
#include <Search/LocationTokenizer.h>

#include <gtest/gtest.h>

#include <string>

namespace {
namespace LocationTokenizer_test {

class StoredName : public qortest::PlatformTest {};

std::string Utf8(const pz::StringWBase& s) { return pz::StringA(s).GetPtr(); }

TEST_F(StoredName, ExtractNameCutsTheCodeOfItsKind)
{
    const struct {
        const char16_t* name;
        uint8 kind;
        const char* outName;
        const char* outCode; // "-": untouched
    } cases[] = {
        {u"Springfield IL", 'd', "Springfield", "IL"},
        {u"Springfield ILL", 'd', "Springfield ILL", "-"},
        {u"  Springfield IL", 'd', "Springfield", "IL"},
        {u"Springfield IL [USA]", 'd', "Springfield IL", "-"}, // the cut leaves the space last
        {u"Springfield IL[USA]", 'd', "Springfield", "IL"},
        {u" IL", 'd', "IL", "-"},                              // a space at position 0
        {u"[x] Springfield IL", 'd', "[x] Springfield", "IL"}, // "[" at 0 cuts nothing
        {u"Main [DEU]", 'e', "Main", "DEU"},
        {u"Main [DEU; x]", 'e', "Main", "DEU"},
        {u"Main [DE", 'e', "Main", "DE"},
        {u"[DEU] Main", 'e', "[DEU] Main", "-"},
        {u" Main ", 'e', "Main", "-"},
        {u"Main [DEU]", 'x', "Main [DEU]", "-"},
        {u" Springfield IL ", 'f', "Springfield IL", "-"},
    };
    for (const auto& c : cases) {
        pz::StringW name(c.name);
        pz::StringW code(u"-");
        LocationTokenizer().ExtractName(name, code, c.kind);
        EXPECT_EQ(Utf8(name), c.outName) << Utf8(pz::StringW(c.name)) << " kind " << char(c.kind);
        EXPECT_EQ(Utf8(code), c.outCode) << Utf8(pz::StringW(c.name)) << " kind " << char(c.kind);
    }
}

} // namespace LocationTokenizer_test
} // namespace
