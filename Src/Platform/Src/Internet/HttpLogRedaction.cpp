#include <Platform/Internet/HttpLogRedaction.h>
#include <cstring>
#include <strings.h>

namespace pz {

const char* const kHttpRedactedValue = "<redacted>";

namespace http_redaction_detail {

const char* const kSecretFields[] = {"Authorization", "Proxy-Authorization", "Cookie", "Set-Cookie"};

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// The header name of the line [begin, end) is one of the secret fields.
bool IsSecretLine(const char* begin, const char* end, const char*& colon)
{
    colon = static_cast<const char*>(std::memchr(begin, ':', end - begin));
    if (!colon)
        return false;
    const char* nameBegin = begin;
    const char* nameEnd = colon;
    while (nameBegin < nameEnd && IsSpace(*nameBegin))
        ++nameBegin;
    while (nameEnd > nameBegin && IsSpace(nameEnd[-1]))
        --nameEnd;
    const std::size_t n = nameEnd - nameBegin;
    for (const char* name : kSecretFields)
        if (std::strlen(name) == n && strncasecmp(nameBegin, name, n) == 0)
            return true;
    return false;
}

// Appends [begin, end) with every word that holds a '/' before a '?' or '#' (a URL or a path)
// cut at that character: its query and fragment are where tokens and keys travel.
void AppendWithoutQueries(StringA& out, const char* begin, const char* end)
{
    const char* p = begin;
    while (p < end) {
        const char* word = p;
        while (p < end && !IsSpace(*p))
            ++p;
        const char* wordEnd = p;
        const char* slash = nullptr;
        for (const char* q = word; q < wordEnd; ++q) {
            if (*q == '/') {
                slash = q;
            } else if ((*q == '?' || *q == '#') && slash) {
                wordEnd = q;
                break;
            }
        }
        out.Append(word, static_cast<int32>(wordEnd - word));
        const char* spaces = p;
        while (p < end && IsSpace(*p))
            ++p;
        out.Append(spaces, static_cast<int32>(p - spaces));
    }
}

} // namespace http_redaction_detail

StringA HttpLogRedactUrl(const char* url)
{
    if (!url)
        return StringA();
    const std::size_t n = std::strcspn(url, "?#");
    return StringA(url, static_cast<uint32>(n));
}

StringA HttpLogRedactHeaders(const char* text, uint32 length)
{
    using namespace http_redaction_detail;
    StringA out;
    if (!text)
        return out;
    const char* p = text;
    const char* const end = text + length;
    bool secret = false; // the line before was a secret field: its folded lines are secret too
    while (p < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', end - p));
        const char* next = lineEnd ? lineEnd + 1 : end;
        const char* contentEnd = lineEnd ? lineEnd : end;
        if (contentEnd > p && contentEnd[-1] == '\r')
            --contentEnd;
        const char* colon = nullptr;
        if (secret && p < contentEnd && IsSpace(*p)) {
            out += ' ';
            out += kHttpRedactedValue;
        } else if (IsSecretLine(p, contentEnd, colon)) {
            out.Append(p, static_cast<int32>(colon + 1 - p));
            out += ' ';
            out += kHttpRedactedValue;
            secret = true;
        } else {
            secret = false;
            AppendWithoutQueries(out, p, contentEnd);
        }
        out.Append(contentEnd, static_cast<int32>(next - contentEnd));
        p = next;
    }
    return out;
}

} // namespace pz
