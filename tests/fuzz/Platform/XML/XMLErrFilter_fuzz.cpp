// Any bytes through the XML error filter into the event parser. The first byte chooses the
// filter's block size; the rest is the document. What the filter gives must be the same for any
// block size, well-formed UTF-8 without the characters XML refuses, and with every "&" outside
// CDATA sections and comments opening a reference. Nothing it holds at the end of the input may
// be lost: the end writes what a following space would have forced out. A CDATA section or a
// comment appended to the document passes unchanged. The parse of it must end, whatever its
// outcome.
#include <Platform/IO/FilterStream.h>
#include <Platform/IO/MemStream.h>
#include <Platform/XML/ExpatParser.h>
#include <Platform/XML/XMLErrProcessor.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace pz;

namespace {

// Every event switched on, each doing nothing but touching its arguments.
class QuietListener : public ExpatParser::IXMLListener {
public:
    void OnRestart() override {}
    void OnFinish() override { ++finishes; }
    void OnStartElement(const char* name, const ExpatParser::TAttrsList& attrs) override
    {
        sum += std::strlen(name);
        for (attrs.MoveFirst(); attrs.GetName(); attrs.MoveNext())
            sum += std::strlen(attrs.GetVal());
        sum += attrs.Find("LAT", true) != nullptr;
    }
    void OnEndElement(const char* name) override { sum += std::strlen(name); }
    void OnCharacterData(const char*, int len) override { sum += static_cast<unsigned>(len); }
    void OnComment(const char* text) override { sum += std::strlen(text); }
    void OnDefault(const char*, int len) override { sum += static_cast<unsigned>(len); }
    bool OnUnknownEncoding(const char*) override { return true; }

    unsigned long sum = 0;
    int finishes = 0;
};

std::string Filtered(const void* data, size_t size, unsigned long blockSize)
{
    BinMem host(static_cast<unsigned char*>(const_cast<void*>(data)), static_cast<unsigned long>(size), false);
    FilterStream in;
    FilterStream::TFilters filters;
    filters.push_back(XMLErrProcessor::CreateXMLErrFilter());
    if (!in.Open(&host, filters, blockSize))
        std::abort();
    std::string out;
    char buf[4096];
    for (;;) {
        const unsigned long got = in.Read(buf, sizeof buf);
        if (got == FilterStream::kFailed)
            std::abort();
        if (got == 0)
            return out;
        out.append(buf, got);
    }
}

std::string Filtered(const std::string& doc, unsigned long blockSize)
{
    return Filtered(doc.data(), doc.size(), blockSize);
}

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Well-formed UTF-8 of XML characters only: no C0 controls but tab, line feed and carriage
// return, no C1 controls, no surrogates, no U+FFFE or U+FFFF. Outside CDATA sections and
// comments every "&" opens a reference.
void CheckText(const std::string& s)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    const char* end = nullptr; // the end marker of the section the text is in
    for (size_t i = 0; i < n;) {
        const unsigned c = p[i];
        if (c < 0x80) {
            if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D)
                std::abort();
            if (c == 0x7F)
                std::abort();
            if (end) {
                if (s.compare(i, std::strlen(end), end) == 0) {
                    i += std::strlen(end);
                    end = nullptr;
                    continue;
                }
            } else if (s.compare(i, 9, "<![CDATA[") == 0) {
                end = "]]>";
                i += 9;
                continue;
            } else if (s.compare(i, 4, "<!--") == 0) {
                end = "-->";
                i += 4;
                continue;
            } else if (c == '&') {
                static const char* const kOpen[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#"};
                bool known = false;
                for (const char* o : kOpen)
                    known = known || s.compare(i, std::strlen(o), o) == 0;
                if (!known)
                    std::abort();
            }
            ++i;
            continue;
        }
        const unsigned len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (len == 0 || i + len > n)
            std::abort();
        unsigned cp = c & (0x3F >> (len - 1));
        for (unsigned k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                std::abort();
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        const unsigned minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp < 0xA0 || cp == 0xFFFE ||
            cp == 0xFFFF)
            std::abort();
        i += len;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const unsigned char selector = data[0];
    const unsigned long blockSize = 1 + selector % 64;
    ++data;
    --size;

    const unsigned long parseBlock = static_cast<unsigned long>(ExpatParser::GetParseBufferSize());
    const std::string doc(reinterpret_cast<const char*>(data), size);
    const std::string whole = Filtered(doc, parseBlock);
    CheckText(whole);
    if (Filtered(doc, blockSize) != whole)
        std::abort();
    // A reference or a character cut off by the end is written as a byte after it would force.
    if (Filtered(doc + " ", parseBlock) != whole + " ")
        std::abort();
    // Content of the document's own bytes, with "&", "<", references and markers' pieces but no
    // ">", so that it cannot end the section it is put in, whatever the document left open.
    static const char kAlphabet[] = "a&b<#x;1 ]-![\"'\t\n\rA";
    std::string content;
    for (size_t i = 0; i < size && i < 64; ++i)
        content += kAlphabet[data[i] % (sizeof(kAlphabet) - 1)];
    for (const std::string& section : {"<![CDATA[" + content + "]]>", "<!--" + content + "-->"}) {
        if (!EndsWith(Filtered(doc + section, blockSize), section))
            std::abort();
    }

    QuietListener listener;
    ExpatParser parser(&listener);
    if (!parser.Create(nullptr, nullptr))
        return 0;
    parser.EnableElementHandler(true);
    parser.EnableCharacterDataHandler(true);
    parser.EnableCommentHandler(true);
    parser.EnableUnknownEncodingHandler(true);
    parser.EnableDefaultHandler(true, (selector & 0x40) != 0);
    BinMem host(const_cast<uint8_t*>(data), static_cast<unsigned long>(size), false);
    FilterStream in;
    FilterStream::TFilters filters;
    filters.push_back(XMLErrProcessor::CreateXMLErrFilter());
    if (!in.Open(&host, filters, blockSize))
        std::abort();
    const bool parsed = parser.Parse(in);
    // Every parse of a stream that reads without error ends with exactly one final block.
    if (listener.finishes > 1 || (parsed && listener.finishes != 1))
        std::abort();
    if (!parsed && !parser.GetErrorString())
        std::abort();
    return 0;
}
