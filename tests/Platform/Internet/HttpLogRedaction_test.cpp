/*
 * Checks two functions that strip secrets from text before it is logged: one cuts a URL at its
 * query or fragment, the other rewrites a block of header lines. Both tests run a table of inputs
 * through the function and compare whole strings, then try a null pointer, which must give an
 * empty result.
 */
#include <Platform/Internet/HttpLogRedaction.h>
#include "support/PlatformFixture.h"
#include <gtest/gtest.h>
#include <string>

namespace {
namespace HttpLogRedaction_test {

namespace {

class HttpLogRedaction : public qortest::PlatformTest {};

TEST_F(HttpLogRedaction, UrlsLoseQueryAndFragment)
{
    struct Case {
        const char* url;
        const char* want;
    };
    // In the second row '#' comes before '?', so the cut belongs at whichever comes first; cutting
    // at '?' alone would leave "#frag".
    const Case cases[] = {
        {"https://h.test/a/b?token=1&x=2", "https://h.test/a/b"},
        {"https://h.test/a#frag?x", "https://h.test/a"},
        {"https://h.test?key=1", "https://h.test"},
        {"http://h.test/plain", "http://h.test/plain"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(pz::HttpLogRedactUrl(c.url).GetString(), c.want) << c.url;
    EXPECT_TRUE(pz::HttpLogRedactUrl(nullptr).IsEmpty());
}

TEST_F(HttpLogRedaction, SecretFieldsAndQueriesInHeaderText)
{
    struct Case {
        std::string text;
        std::string want;
    };
    // Field names match in any letter case and with a space before the colon. Each line keeps its
    // own ending, CRLF, LF or none, and a folded continuation is redacted as a line of its own
    // with one leading space.
    const Case cases[] = {
        {"Authorization: Bearer abc\r\n", "Authorization: <redacted>\r\n"},
        {"proxy-authorization :Basic xyz\r\n", "proxy-authorization : <redacted>\r\n"},
        {"Cookie: a=1; b=2\n", "Cookie: <redacted>\n"},
        {"Set-Cookie: sid=9; Path=/\r\n  folded-secret\r\nX-A: 1\r\n",
         "Set-Cookie: <redacted>\r\n <redacted>\r\nX-A: 1\r\n"},
        {"GET /tiles/1?key=abc HTTP/1.1\r\nHost: h.test\r\n", "GET /tiles/1 HTTP/1.1\r\nHost: h.test\r\n"},
        {"Location: https://h.test/x?sig=q#f\r\n\r\n", "Location: https://h.test/x\r\n\r\n"},
        // A word without a path keeps its '?': only URLs and paths carry queries.
        {"X-Note: why? because\r\n", "X-Note: why? because\r\n"},
        {"Cookies-Enabled: yes\r\n", "Cookies-Enabled: yes\r\n"},
        {"Authorization: last line without end", "Authorization: <redacted>"},
    };
    for (const Case& c : cases) {
        const pz::StringA out = pz::HttpLogRedactHeaders(c.text.data(), static_cast<uint32>(c.text.size()));
        EXPECT_EQ(std::string(out.GetString()), c.want) << c.text;
    }
    EXPECT_TRUE(pz::HttpLogRedactHeaders(nullptr, 5).IsEmpty());
    // Only length bytes are read.
    EXPECT_STREQ(pz::HttpLogRedactHeaders("X-A: 1\r\nCookie: z", 8).GetString(), "X-A: 1\r\n");
}

} // namespace

} // namespace HttpLogRedaction_test
} // namespace
