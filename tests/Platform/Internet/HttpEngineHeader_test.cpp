#include <Platform/Internet/HttpEngineHeader.h>
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {
namespace HttpEngineHeader_test {

namespace {

class HttpEngineHeaderTest : public qortest::PlatformTest {};

std::string Field(const pz::HttpEngineHeader& h, const char* name) { return h.GetFieldValue(name).GetString(); }

bool Has(const pz::HttpEngineHeader& h, const char* name)
{
    for (uint32 i = 0; i < h.GetCount(); ++i)
        if (h.GetParamName(i).Compare(name) == 0)
            return true;
    return false;
}

TEST_F(HttpEngineHeaderTest, RedirectBlockIsLoggedAndTheLastBlockParsed)
{
    qortest::ScopedCaptureLog log;
    const pz::HttpEngineHeader h(pz::StringA("HTTP/1.1 301 Moved Permanently\r\n"
                                             "Location: https://example.test/next?key=s3cret\r\n"
                                             "Set-Cookie: sid=abc\r\n\r\n"
                                             "HTTP/1.1 200 OK\r\n"
                                             "Content-Length: 5\r\n\r\n"),
                                 false);
    EXPECT_EQ(h.GetStatusCode(), 200);
    EXPECT_STREQ(h.GetStatusStr().GetString(), "OK");
    EXPECT_EQ(Field(h, "CONTENT-LENGTH"), "5");
    EXPECT_FALSE(Has(h, "LOCATION"));
    EXPECT_FALSE(Has(h, "SET-COOKIE"));
    // One redirect line at E; the log puts the block's own lines after it.
    const auto lines = log.Matching("Http redirect header: ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 4);
    EXPECT_NE(lines[0].text.find("<Platform><"), std::string::npos);
    EXPECT_NE(lines[0].text.find("HTTP/1.1 301 Moved Permanently"), std::string::npos);
    std::string all;
    for (const auto& line : log.lines())
        all += line.text + "\n";
    EXPECT_NE(all.find("Location: https://example.test/next"), std::string::npos) << all;
    EXPECT_EQ(all.find("HTTP/1.1 200"), std::string::npos) << all;
    // No secrets: no query, no cookie value.
    EXPECT_EQ(all.find("s3cret"), std::string::npos) << all;
    EXPECT_EQ(all.find("sid=abc"), std::string::npos) << all;
}

TEST_F(HttpEngineHeaderTest, StatusLineAndFieldNames)
{
    // Lower-case "http", no field lines: the status is read and only the ten known names exist.
    pz::HttpEngineHeader h;
    EXPECT_EQ(h.GetStatusCode(), -1);
    EXPECT_EQ(h.GetCount(), 0u);
    EXPECT_TRUE(h.SetData("http/1.0 404 Not Found \r\n\r\n", false, true));
    EXPECT_EQ(h.GetStatusCode(), 404);
    EXPECT_STREQ(h.GetStatusStr().GetString(), "Not Found");
    ASSERT_EQ(h.GetCount(), pz::HttpEngineHeader::kKnownFieldCount);
    for (uint32 i = 0; i < h.GetCount(); ++i)
        EXPECT_TRUE(h.GetParamValue(i).IsEmpty()) << h.GetParamName(i).GetString();
    // Names in byte order; past the end an empty text.
    EXPECT_STREQ(h.GetParamName(0).GetString(), "CONTENT-LENGTH");
    EXPECT_STREQ(h.GetParamName(9).GetString(), "X-TW-UP-ELAP_MS");
    EXPECT_TRUE(h.GetParamName(h.GetCount()).IsEmpty());
    EXPECT_TRUE(h.GetParamValue(h.GetCount()).IsEmpty());

    // Upper-cased trimmed names, trimmed values; a repeated name keeps the second value.
    EXPECT_TRUE(h.SetData("HTTP/1.1 200 OK\r\n"
                          "x-q47-session :   ab cd  \r\n"
                          "X-Custom: 1\r\n"
                          "x-custom: 2\r\n\r\n",
                          false, true));
    EXPECT_EQ(h.GetSessionID().GetString(), std::string("ab cd"));
    EXPECT_EQ(Field(h, "X-CUSTOM"), "2");
    EXPECT_EQ(h.GetCount(), pz::HttpEngineHeader::kKnownFieldCount + 1);
    EXPECT_TRUE(h.GetFieldValue("X-Custom").IsEmpty()); // exact-name lookup

    // knownOnly stores only names already present.
    EXPECT_TRUE(h.SetData("HTTP/1.1 200 OK\r\nX-Q47-Encoding: Chunked\r\nX-Other: 1\r\n\r\n", true, true));
    EXPECT_STREQ(h.GetEncoding().GetString(), "Chunked");
    EXPECT_FALSE(Has(h, "X-OTHER"));
}

TEST_F(HttpEngineHeaderTest, IncompleteOrForeignTextFails)
{
    const char* const texts[] = {
        "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", // no block end
        "XTTP/1.1 200 OK\r\n\r\n",                 // not HTTP
        "HT\r\n\r\n",                              // too short to be HTTP
        "",
    };
    for (const char* text : texts) {
        pz::HttpEngineHeader h(pz::StringA("HTTP/1.1 200 OK\r\nX-A: 1\r\n\r\n"), false);
        EXPECT_FALSE(h.SetData(text, false, true)) << text;
        EXPECT_EQ(h.GetStatusCode(), -1) << text;
        EXPECT_EQ(h.GetCount(), pz::HttpEngineHeader::kKnownFieldCount) << text;
        EXPECT_FALSE(Has(h, "X-A")) << text;
    }
}

TEST_F(HttpEngineHeaderTest, SizesAndOffsets)
{
    struct Case {
        const char* fields;
        int64 finalLength, length, start;
    };
    const Case cases[] = {
        {"X-Q47-FINAL-SIZE: 1000\r\nX-Q47-OFFSET: 400\r\n", 600, 600, 400},
        {"X-Q47-FINAL-SIZE: 1000\r\nX-Q47-OFFSET: 400\r\nX-Q47-UNCOMPRESSED-SIZE: 5000\r\n", 600, 5000, 400},
        {"Content-Length: 77\r\n", 77, 77, 0},
        {"Content-Length: 77\r\nX-Q47-FINAL-SIZE: 0\r\n", 77, 77, 0},
        {"Content-Length: 12a\r\n", 0, 0, 0},
        {"Content-Length: 12\r\nX-Q47-OFFSET: 4 0\r\nX-Q47-FINAL-SIZE: 50\r\n", 50, 50, 0},
        {"X-Q47-FINAL-SIZE: -5\r\n", -5, -5, 0},
        {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const pz::StringA text((std::string("HTTP/1.1 206 Partial\r\n") + c.fields + "\r\n").c_str());
        const pz::HttpEngineHeader h(text, false);
        EXPECT_EQ(h.GetFinalContentLength(), c.finalLength) << c.fields;
        EXPECT_EQ(h.GetContentLength(), c.length) << c.fields;
        EXPECT_EQ(h.GetContentStartPos(), c.start) << c.fields;
    }
}

// The sizes derive from the virtual getters, so a subclass's offset changes them.
TEST_F(HttpEngineHeaderTest, DerivedSizesUseTheVirtualGetters)
{
    struct Shifted : pz::HttpEngineHeader {
        using HttpEngineHeader::HttpEngineHeader;
        int64 GetContentStartPos() const override { return 100; }
    };
    const Shifted h(pz::StringA("HTTP/1.1 200 OK\r\nX-Q47-FINAL-SIZE: 1000\r\n\r\n"), false);
    EXPECT_EQ(h.GetFinalContentLength(), 900);
    EXPECT_EQ(h.GetContentLength(), 900);
}

// A line without ':' never takes the line after it: folded, it continues the field before it;
// otherwise it is dropped alone. The field lines after it keep their values.
TEST_F(HttpEngineHeaderTest, LineWithoutColonNeverSwallowsTheNextLine)
{
    struct Case {
        const char* fields;
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"junk line\r\nContent-Length: 5\r\n", "CONTENT-LENGTH", "5"},
        {"junk\r\nLocation: /x\r\n", "LOCATION", "/x"},
        {"X-A: one\r\n  two  \r\nContent-Length: 5\r\n", "X-A", "one two"},
        {"X-A: one\r\n\ttwo\r\nContent-Length: 5\r\n", "CONTENT-LENGTH", "5"},
        {"X-A:\r\n two\r\n", "X-A", "two"},
        {"junk\r\n folded junk\r\nContent-Length: 5\r\n", "CONTENT-LENGTH", "5"},
        {": no name\r\nContent-Length: 5\r\n", "CONTENT-LENGTH", "5"},
        {"X-A: 1\r\nX-B: 2", "X-A", "1"}, // the block's last line ends at its terminator
    };
    for (const Case& c : cases) {
        const pz::StringA text((std::string("HTTP/1.1 200 OK\r\n") + c.fields + "\r\n\r\n").c_str());
        const pz::HttpEngineHeader h(text, false);
        EXPECT_EQ(h.GetStatusCode(), 200) << c.fields;
        EXPECT_EQ(Field(h, c.name), c.value) << c.fields;
        EXPECT_FALSE(Has(h, "JUNK")) << c.fields;
        EXPECT_FALSE(Has(h, "")) << c.fields;
    }
    // A folded line right after the status line has no field to continue: dropped.
    const pz::HttpEngineHeader h(pz::StringA("HTTP/1.1 200 OK\r\n cont\r\nX-A: 1\r\n\r\n"), false);
    EXPECT_EQ(h.GetCount(), pz::HttpEngineHeader::kKnownFieldCount + 1);
    EXPECT_EQ(Field(h, "X-A"), "1");
}

// A status line without a reason text must not take its status text or first field from the
// next lines.
TEST_F(HttpEngineHeaderTest, StatusLineWithoutReason)
{
    const char* const texts[] = {"HTTP/2 200\r\nContent-Length: 5\r\n\r\n", "HTTP/2 200 \r\nContent-Length: 5\r\n\r\n"};
    for (const char* text : texts) {
        const pz::HttpEngineHeader h(pz::StringA(text), false);
        EXPECT_EQ(h.GetStatusCode(), 200) << text;
        EXPECT_TRUE(h.GetStatusStr().IsEmpty()) << text;
        EXPECT_EQ(Field(h, "CONTENT-LENGTH"), "5") << text;
    }
}

TEST_F(HttpEngineHeaderTest, PartialReceiveCompletesOnceTheBlockEnds)
{
    pz::HttpEngineHeader h;
    h.BeginPartialReceive();
    EXPECT_EQ(h.GetCount(), pz::HttpEngineHeader::kKnownFieldCount);
    EXPECT_FALSE(h.PartialReceive("HTTP/1.1 200 OK\r\nContent-Le"));
    EXPECT_EQ(h.GetStatusCode(), -1);
    EXPECT_TRUE(h.PartialReceive("ngth: 9\r\nX-Q47-Session: s1\r\n\r\n"));
    EXPECT_EQ(h.GetStatusCode(), 200);
    EXPECT_EQ(h.GetContentLength(), 9);
    EXPECT_STREQ(h.GetSessionID().GetString(), "s1");
    // A new round starts clean.
    h.BeginPartialReceive();
    EXPECT_TRUE(h.GetSessionID().IsEmpty());
    EXPECT_FALSE(h.PartialReceive("HTTP/1.1 204 No Content\r\n"));
    EXPECT_TRUE(h.PartialReceive("\r\n"));
    EXPECT_EQ(h.GetStatusCode(), 204);
}

// Status, reason and every field, in name order: what a listener can read of a header.
std::string Summary(const pz::HttpEngineHeader& h)
{
    std::string out = std::to_string(h.GetStatusCode()) + " " + h.GetStatusStr().GetString();
    for (uint32 i = 0; i < h.GetCount(); ++i)
        out += std::string("|") + h.GetParamName(i).GetString() + "=" + h.GetParamValue(i).GetString();
    return out;
}

TEST_F(HttpEngineHeaderTest, PartialReceiveOfEveryCutGivesWhatTheWholeTextGives)
{
    // A redirect's fields must not survive into the response after it: a "Chunked" left over
    // would have the body read as chunks.
    const std::string kTexts[] = {
        "HTTP/1.1 302 Found\r\nX-Q47-ENCODING: Chunked\r\nLocation: http://127.0.0.1/next\r\n\r\n"
        "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n",
        "HTTP/1.1 100 Continue\r\nX-Q47-SESSION: early\r\n\r\n"
        "HTTP/1.1 404 Not Found\r\nX-Q47-OFFSET: 7\r\n\r\n",
    };
    qortest::ScopedCaptureLog log; // the redirect lines of every parse
    for (const std::string& text : kTexts) {
        const pz::HttpEngineHeader whole(pz::StringA(text.c_str()), false);
        const std::string want = Summary(whole);
        EXPECT_TRUE(whole.GetEncoding().IsEmpty());
        EXPECT_FALSE(Has(whole, "LOCATION"));
        for (size_t cut = 0; cut <= text.size(); ++cut) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            const std::string head = text.substr(0, cut);
            pz::HttpEngineHeader h;
            h.BeginPartialReceive();
            pz::HttpEngineHeader prefix;
            const bool complete = prefix.SetData(pz::StringA(head.c_str()), false, true);
            EXPECT_EQ(h.PartialReceive(pz::StringA(head.c_str())), complete);
            EXPECT_EQ(Summary(h), Summary(prefix));
            EXPECT_TRUE(h.PartialReceive(pz::StringA(text.substr(cut).c_str())));
            EXPECT_EQ(Summary(h), want);
        }
        pz::HttpEngineHeader bytes;
        bytes.BeginPartialReceive();
        for (char c : text)
            bytes.PartialReceive(pz::StringA(std::string(1, c).c_str()));
        EXPECT_EQ(Summary(bytes), want) << "fed one byte at a time";
        log.Clear();
    }
}

// A header parsed again, in any order of responses, holds what a new one of the last text holds:
// no field, status text or partial text of an earlier response stays (a leftover "Chunked" or
// content length would misread the next body).
TEST_F(HttpEngineHeaderTest, AssignedAgainEqualsANewHeader)
{
    const char* const kTexts[] = {
        "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX-Q47-ENCODING: Chunked\r\nAaa: first\r\nZzz: last\r\n\r\n",
        "HTTP/1.1 404 Not Found\r\nX-Q47-OFFSET: 7\r\nCONTENT-LENGTH: 9\r\n\r\n",
        "HTTP/1.1 204\r\n\r\n",
        "no header at all",
        "HTTP/1.1 302 Found\r\nLocation: /x\r\n\r\nHTTP/1.1 200 OK\r\nKeep-Alive: 5\r\n\r\n",
        "HTTP/1.1 200 OK\r\nZzz:\r\nAaa: again\r\naaa: twice\r\n folded\r\nLocation: /y\r\n\r\n",
        "",
    };
    qortest::ScopedCaptureLog log; // the redirect line
    for (const char* before : kTexts)
        for (const char* text : kTexts)
            for (bool knownOnly : {false, true})
                for (bool partial : {false, true}) {
                    SCOPED_TRACE(std::string(before) + " then " + text + (knownOnly ? " (known only)" : "") +
                                 (partial ? " after a partial one" : ""));
                    // Straight after before, its other fields are still held when text is parsed.
                    pz::HttpEngineHeader reused(pz::StringA(before), false);
                    if (partial) {
                        reused.BeginPartialReceive();
                        reused.PartialReceive(pz::StringA("HTTP/1.1 500 Left Over\r\nX-Q47-SESSION: s"));
                    }
                    const pz::HttpEngineHeader fresh(pz::StringA(text), knownOnly);
                    pz::HttpEngineHeader fresh2;
                    EXPECT_EQ(reused.Assign(pz::StringA(text), knownOnly), fresh2.SetData(pz::StringA(text), knownOnly, true));
                    EXPECT_EQ(Summary(reused), Summary(fresh));
                    // Nothing partial carries over either.
                    EXPECT_EQ(reused.PartialReceive(pz::StringA("\r\n\r\n")), fresh2.PartialReceive(pz::StringA("\r\n\r\n")));
                    EXPECT_EQ(Summary(reused), Summary(fresh2));
                }
}

// The typed getters read the recognised fields without a lookup: whatever built or reused the
// header, a copy included, they answer what its stored fields say.
void ExpectTypedGettersMatchFields(const pz::HttpEngineHeader& h, const std::string& how)
{
    SCOPED_TRACE(how);
    auto number = [&](const char* name) { return h.GetFieldValue(name).ToLargeInt(); };
    EXPECT_EQ(h.GetEncoding().GetString(), Field(h, "X-Q47-ENCODING"));
    EXPECT_EQ(h.GetSessionID().GetString(), Field(h, "X-Q47-SESSION"));
    EXPECT_EQ(h.GetFileName().GetString(), Field(h, "X-Q47-FILENAME"));
    EXPECT_EQ(h.GetContentStartPos(), number("X-Q47-OFFSET"));
    const int64 final = number("X-Q47-FINAL-SIZE");
    const int64 finalLength = final != 0 ? final - number("X-Q47-OFFSET") : number("CONTENT-LENGTH");
    EXPECT_EQ(h.GetFinalContentLength(), finalLength);
    EXPECT_EQ(h.GetContentLength(),
              Field(h, "X-Q47-UNCOMPRESSED-SIZE").empty() ? finalLength : number("X-Q47-UNCOMPRESSED-SIZE"));
    const pz::StringA* elapsed = h.FindKnown(pz::HttpEngineHeader::eElapsedMs);
    EXPECT_EQ(elapsed ? elapsed->GetString() : "(absent)", Has(h, "X-TW-ELAP_MS") ? Field(h, "X-TW-ELAP_MS") : "(absent)");
}

TEST_F(HttpEngineHeaderTest, TypedGettersFollowTheFieldsThroughReuseAndCopies)
{
    const char* const kTexts[] = {
        "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX-Q47-ENCODING: Chunked\r\nX-TW-ELAP_MS: 12\r\n\r\n",
        "HTTP/1.1 206 Part\r\nx-q47-final-size: 1000\r\nX-Q47-OFFSET: 400\r\nX-Q47-SESSION: s1\r\n\r\n",
        "HTTP/1.1 200 OK\r\nX-Q47-UNCOMPRESSED-SIZE: 5000\r\nX-Q47-FILENAME: a.bin\r\nAaa: 1\r\n\r\n",
        "HTTP/1.1 204\r\n\r\n",
        "not a header",
    };
    qortest::ScopedCaptureLog log;
    for (const char* first : kTexts)
        for (const char* second : kTexts) {
            const std::string pair = std::string(first) + " then " + second;
            // Fields made by the parse itself: no reset, no recognised names entered before.
            pz::HttpEngineHeader bare;
            bare.SetData(pz::StringA(first), false, false);
            ExpectTypedGettersMatchFields(bare, pair + ": parsed without a reset");
            bare.SetData(pz::StringA(second), false, false);
            ExpectTypedGettersMatchFields(bare, pair + ": parsed again without a reset");

            pz::HttpEngineHeader reused(pz::StringA(first), false);
            reused.Assign(pz::StringA(second), false);
            ExpectTypedGettersMatchFields(reused, pair + ": assigned");
            reused.BeginPartialReceive();
            reused.PartialReceive(pz::StringA(first));
            ExpectTypedGettersMatchFields(reused, pair + ": partial after an assignment");

            // A copy answers from its own fields: the original parsed again and gone changes nothing.
            auto original = std::make_unique<pz::HttpEngineHeader>(pz::StringA(first), false);
            pz::HttpEngineHeader copied(*original);
            pz::HttpEngineHeader assigned(pz::StringA(second), false);
            assigned = *original;
            const std::string want = Summary(*original);
            original->Assign(pz::StringA(second), false);
            original.reset();
            for (const pz::HttpEngineHeader* h : {&copied, &assigned}) {
                EXPECT_EQ(Summary(*h), want) << pair;
                ExpectTypedGettersMatchFields(*h, pair + ": copy");
            }
        }
}

} // namespace

} // namespace HttpEngineHeader_test
} // namespace
