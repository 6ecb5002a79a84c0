#include <Platform/IO/Log.h>
#include <Platform/Internet/HttpEngineHeader.h>
#include <Platform/Internet/HttpLogRedaction.h>
#include <algorithm>
#include <ctype.h>
#include <cstring>
#include <strings.h>

namespace pz {

const char* const HttpEngineHeader::kKnownFields[kKnownFieldCount] = {
    "X-TW-UP-ELAP_MS",        "X-TW-ELAP_MS", "X-Q47-FINAL-SIZE", "X-Q47-FILENAME",  "X-Q47-UNCOMPRESSED-SIZE",
    "X-Q47-OFFSET",           "X-Q47-SESSION", "X-Q47-ENCODING",  "X-Q47-LIFE-TIME", "CONTENT-LENGTH",
};

namespace http_header_detail {

// Position of the first "\r\n\r\n" in [from, end), or null.
const char* FindBlockEnd(const char* from, const char* end)
{
    static const char kEnd[] = "\r\n\r\n";
    while (end - from >= 4) {
        const char* cr = static_cast<const char*>(std::memchr(from, '\r', end - from - 3));
        if (!cr)
            return nullptr;
        if (std::memcmp(cr, kEnd, 4) == 0)
            return cr;
        from = cr + 1;
    }
    return nullptr;
}

// The last complete block of [begin, end): its start, with its "\r\n\r\n" in lastEnd; null when
// there is none. earlier(block, blockEnd) sees every complete block before it, in order.
template <class TEarlier>
const char* LastBlock(const char* begin, const char* end, const char*& lastEnd, TEarlier earlier)
{
    const char* blockEnd = FindBlockEnd(begin, end);
    if (!blockEnd)
        return nullptr;
    const char* block = begin;
    while (const char* next = FindBlockEnd(blockEnd + 4, end)) {
        earlier(block, blockEnd);
        block = blockEnd + 4;
        blockEnd = next;
    }
    lastEnd = blockEnd;
    return block;
}

// Offset of the last complete block of text, or -1 when there is none.
int64 LastBlockOffset(const StringA& text)
{
    const char* begin = text.GetPtr();
    const char* lastEnd = nullptr;
    const char* block = LastBlock(begin, begin + text.GetLength(), lastEnd, [](const char*, const char*) {});
    return block ? block - begin : -1;
}

// Position of the first "\r\n" in [from, end), or end.
const char* FindLineEnd(const char* from, const char* end)
{
    while (end - from >= 2) {
        const char* cr = static_cast<const char*>(std::memchr(from, '\r', end - from - 1));
        if (!cr)
            return end;
        if (cr[1] == '\n')
            return cr;
        from = cr + 1;
    }
    return end;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Narrows [begin, end) by the default white space at both ends.
void Trim(const char*& begin, const char*& end)
{
    while (begin < end && (IsBlank(*begin) || *begin == '\r' || *begin == '\n'))
        ++begin;
    while (end > begin && (IsBlank(end[-1]) || end[-1] == '\r' || end[-1] == '\n'))
        --end;
}

// [begin, end) as a new string, without the default white space at both ends.
StringA TrimmedText(const char* begin, const char* end)
{
    Trim(begin, end);
    return StringA(begin, static_cast<uint32>(end - begin));
}

// value = TrimmedText(begin, end), in the storage value already has when it is large enough (a
// reused header's recognised fields keep theirs); empty, as a new text would be, when memory for
// it is refused.
void AssignTrimmed(StringA& value, const char* begin, const char* end)
{
    Trim(begin, end);
    if (!value.SetString(begin, static_cast<uint32>(end - begin)))
        value.Empty();
}

// name = [begin, end) upper-cased as StringA::ToUpper does (std::toupper of each byte), in the
// storage name already has; false when memory for it is refused. The current locale's table is
// read directly: glibc's toupper is that lookup, a call a character.
bool AssignUpper(StringA& name, const char* begin, const char* end)
{
    char upper[128];
    const size_t n = static_cast<size_t>(end - begin);
    if (n > sizeof upper) {
        if (!name.SetString(begin, static_cast<uint32>(n)))
            return false;
        name.ToUpper();
        return true;
    }
    const int32_t* const table = *__ctype_toupper_loc();
    for (size_t i = 0; i < n; ++i)
        upper[i] = static_cast<char>(table[static_cast<unsigned char>(begin[i])]);
    return name.SetString(upper, static_cast<uint32>(n));
}

// The recognised names in the fields' order (byte-wise, as the map keeps its keys), each with
// its index in kKnownFields.
struct TKnownOrder {
    const char* names[HttpEngineHeader::kKnownFieldCount];
    unsigned index[HttpEngineHeader::kKnownFieldCount];
    TKnownOrder()
    {
        for (unsigned i = 0; i < HttpEngineHeader::kKnownFieldCount; ++i)
            index[i] = i;
        std::sort(index, index + HttpEngineHeader::kKnownFieldCount, [](unsigned a, unsigned b) {
            return std::strcmp(HttpEngineHeader::kKnownFields[a], HttpEngineHeader::kKnownFields[b]) < 0;
        });
        for (unsigned i = 0; i < HttpEngineHeader::kKnownFieldCount; ++i)
            names[i] = HttpEngineHeader::kKnownFields[index[i]];
    }
};

const TKnownOrder& KnownFieldsInOrder()
{
    static const TKnownOrder order;
    return order;
}

} // namespace http_header_detail

HttpEngineHeader::HttpEngineHeader() = default;

HttpEngineHeader::HttpEngineHeader(const StringA& text, bool knownOnly) { SetData(text, knownOnly, true); }

HttpEngineHeader::HttpEngineHeader(const HttpEngineHeader& other) :
    m_nStatusCode(other.m_nStatusCode), m_StatusText(other.m_StatusText), m_PartialText(other.m_PartialText),
    m_Fields(other.m_Fields)
{
    FindKnownFields();
}

HttpEngineHeader& HttpEngineHeader::operator=(const HttpEngineHeader& other)
{
    if (this != &other) {
        m_nStatusCode = other.m_nStatusCode;
        m_StatusText = other.m_StatusText;
        m_PartialText = other.m_PartialText;
        m_Fields = other.m_Fields;
        m_Stale.clear();
        FindKnownFields();
    }
    return *this;
}

HttpEngineHeader::~HttpEngineHeader() = default;

void HttpEngineHeader::FindKnownFields()
{
    // One walk beside the names in the map's order; it needs no memory.
    const http_header_detail::TKnownOrder& known = http_header_detail::KnownFieldsInOrder();
    std::fill(m_pKnown, m_pKnown + kKnownFieldCount, nullptr);
    unsigned k = 0;
    for (TFields::iterator it = m_Fields.begin(); it != m_Fields.end() && k < kKnownFieldCount; ++it) {
        int order = 1;
        while (k < kKnownFieldCount && (order = std::strcmp(known.names[k], it->first.GetString())) < 0)
            ++k;
        if (k < kKnownFieldCount && order == 0)
            m_pKnown[known.index[k++]] = &it->second;
    }
}

void HttpEngineHeader::NoteIfKnown(TFields::iterator field)
{
    for (unsigned i = 0; i < kKnownFieldCount; ++i)
        if (std::strcmp(kKnownFields[i], field->first.GetString()) == 0) {
            m_pKnown[i] = &field->second;
            return;
        }
}

bool HttpEngineHeader::Assign(const StringA& text, bool knownOnly)
{
    m_nStatusCode = -1;
    m_StatusText.Empty();
    m_PartialText.Empty();
    return SetData(text, knownOnly, true);
}

void HttpEngineHeader::InitHeader() { ResetFields(false); }

void HttpEngineHeader::ResetFields(bool keepOthers)
{
    // In place: the recognised names already held keep their nodes (emptied), and only the
    // missing ones are made. The other fields go, or, for a header that is parsed again, wait in
    // m_Stale so that a response with the same fields makes no node and no name.
    m_Stale.clear();
    // Another field: erased or listed; the iterator of the field after it.
    auto other = [&](TFields::iterator it) {
        if (keepOthers) {
            const size_t listed = m_Stale.size();
            m_Stale.push_back(it);
            if (m_Stale.size() != listed) // else no room to list it: it goes now
                return ++it;
        }
        return m_Fields.erase(it);
    };
    StringA* const* const known = m_pKnown;
    StringA* const* const knownEnd = m_pKnown + kKnownFieldCount;
    if (std::find(known, knownEnd, nullptr) == knownEnd) {
        // All ten held (a header parsed before): a recognised field is told by its value's
        // address, with no name compared.
        for (StringA* value : m_pKnown)
            value->Empty();
        for (TFields::iterator it = m_Fields.begin(); it != m_Fields.end();)
            it = std::find(known, knownEnd, &it->second) != knownEnd ? ++it : other(it);
        return;
    }
    // One walk over the fields beside the names in the map's order.
    const http_header_detail::TKnownOrder& order = http_header_detail::KnownFieldsInOrder();
    unsigned k = 0;
    unsigned held = 0;
    for (TFields::iterator it = m_Fields.begin(); it != m_Fields.end();) {
        int cmp = 1;
        while (k < kKnownFieldCount && (cmp = std::strcmp(order.names[k], it->first.GetString())) < 0)
            ++k;
        if (k < kKnownFieldCount && cmp == 0) {
            it->second.Empty();
            m_pKnown[order.index[k]] = &it->second;
            ++k;
            ++held;
            ++it;
            continue;
        }
        it = other(it);
    }
    if (held == kKnownFieldCount)
        return;
    // Each name is made once and moved into its node once its place is found.
    for (unsigned i = 0; i < kKnownFieldCount; ++i) {
        StringA key(kKnownFields[i]);
        const TFields::iterator field = m_Fields.emplace_unique(key, std::move(key), StringA()).first;
        m_pKnown[i] = field._M_node ? &field->second : nullptr;
    }
}

void HttpEngineHeader::DropStale()
{
    for (TFields::iterator field : m_Stale)
        m_Fields.erase(field);
    m_Stale.clear();
}

size_t HttpEngineHeader::StaleIndex(TFields::iterator field) const
{
    size_t i = 0;
    while (i < m_Stale.size() && m_Stale[i] != field)
        ++i;
    return i;
}

bool HttpEngineHeader::SetData(const StringA& text, bool knownOnly, bool reset)
{
    using namespace http_header_detail;
    if (reset)
        ResetFields(true);
    const char* const begin = text.GetPtr();
    const char* const end = begin + text.GetLength();
    // Every complete block before the last belongs to a redirect or an interim response. The
    // lines name this function, not the lambda that writes them.
    const char* const pretty = __PRETTY_FUNCTION__;
    const char* const function = __FUNCTION__;
    const char* blockEnd = nullptr;
    const char* block = nullptr;
    if (end - begin >= 4 && strncasecmp(begin, "HTTP", 4) == 0)
        block = LastBlock(begin, end, blockEnd, [&](const char* earlier, const char* earlierEnd) {
            const StringA shown = HttpLogRedactHeaders(earlier, static_cast<uint32>(earlierEnd + 4 - earlier));
            LogHelper(Log::eError, __FILE__, __LINE__, "E")
                .LogA_("<%s><%s> Http redirect header: %s", "Platform", ConvertFuncName(pretty, function),
                       shown.GetString());
        });
    if (!block) {
        m_nStatusCode = -1;
        DropStale();
        return false;
    }
    const char* const fieldsEnd = blockEnd + 2; // the last line's "\r\n" stays in the block

    // Status line: "<version> <code> <reason>"; the spaces are looked for on that line only, so
    // a line without a reason text cannot reach into the fields.
    const char* lineEnd = FindLineEnd(block, fieldsEnd);
    const char* sp1 = static_cast<const char*>(std::memchr(block, ' ', lineEnd - block));
    m_StatusText.Empty();
    m_nStatusCode = 0;
    if (sp1) {
        const char* sp2 = static_cast<const char*>(std::memchr(sp1 + 1, ' ', lineEnd - sp1 - 1));
        const char* codeEnd = sp2 ? sp2 : lineEnd;
        // Read from the name buffer: a text refused its memory reads as an empty one, 0.
        if (m_Name.SetString(sp1 + 1, static_cast<uint32>(codeEnd - sp1 - 1)))
            m_nStatusCode = m_Name.ToInt();
        if (sp2)
            AssignTrimmed(m_StatusText, sp2 + 1, lineEnd);
    }

    // Field lines, one at a time: a line without ':' is a folded continuation of the field before
    // it when it starts with a blank, else junk dropped on its own; it never takes the next line.
    StringA* last = nullptr;
    for (const char* line = lineEnd + 2; line < fieldsEnd; line = lineEnd + 2) {
        lineEnd = FindLineEnd(line, fieldsEnd);
        const char* colon = static_cast<const char*>(std::memchr(line, ':', lineEnd - line));
        if (!colon) {
            if (last && line < lineEnd && IsBlank(*line)) {
                const StringA more = TrimmedText(line, lineEnd);
                if (!more.IsEmpty()) {
                    if (!last->IsEmpty())
                        *last += ' ';
                    *last += more.GetString();
                }
            } else {
                last = nullptr;
            }
            continue;
        }
        // The name is read into m_Name, whose storage serves every line; a node made for a new
        // field takes a copy of it.
        const char* nameBegin = line;
        const char* nameEnd = colon;
        Trim(nameBegin, nameEnd);
        last = nullptr;
        if (nameBegin == nameEnd || !AssignUpper(m_Name, nameBegin, nameEnd))
            continue;
        const StringA& name = m_Name;
        TFields::iterator field = m_Fields.find(name);
        if (field != m_Fields.end() && !m_Stale.empty()) {
            const size_t stale = StaleIndex(field);
            if (stale < m_Stale.size()) {
                if (knownOnly) // kept from the text before: not a field of this one
                    continue;
                m_Stale[stale] = m_Stale.back();
                m_Stale.pop_back();
            }
        }
        if (field == m_Fields.end()) {
            if (knownOnly)
                continue;
            StringA key;
            if (!key.SetString(name.GetString(), name.GetLength()))
                continue; // no memory for the name: the field is dropped
            field = m_Fields.emplace_unique(key, std::move(key), StringA()).first;
            if (!field._M_node) // no memory for the node: the field is dropped
                continue;
            NoteIfKnown(field);
        }
        AssignTrimmed(field->second, colon + 1, lineEnd);
        last = &field->second;
    }
    DropStale();
    return true;
}

int64 HttpEngineHeader::KnownInt(EKnownField field) const
{
    const StringA* value = m_pKnown[field];
    return value ? value->ToLargeInt() : 0;
}

StringA HttpEngineHeader::KnownText(EKnownField field) const
{
    const StringA* value = m_pKnown[field];
    return value ? *value : StringA();
}

StringA HttpEngineHeader::GetFileName() const { return KnownText(eFileName); }

int32 HttpEngineHeader::GetStatusCode() const { return m_nStatusCode; }

const StringA& HttpEngineHeader::GetStatusStr() const { return m_StatusText; }

int64 HttpEngineHeader::GetFinalContentLength() const
{
    const int64 final = KnownInt(eFinalSize);
    if (final != 0)
        return final - GetContentStartPos();
    return KnownInt(eContentLength);
}

int64 HttpEngineHeader::GetContentLength() const
{
    const StringA* uncompressed = m_pKnown[eUncompressedSize];
    if (uncompressed && !uncompressed->IsEmpty())
        return uncompressed->ToLargeInt();
    return GetFinalContentLength();
}

int64 HttpEngineHeader::GetContentStartPos() const { return KnownInt(eOffset); }

StringA HttpEngineHeader::GetFieldValue(const StringA& name) const
{
    auto it = m_Fields.find(name);
    return it == m_Fields.end() ? StringA() : it->second;
}

StringA HttpEngineHeader::GetSessionID() const { return KnownText(eSession); }

StringA HttpEngineHeader::GetEncoding() const { return KnownText(eEncoding); }

void HttpEngineHeader::BeginPartialReceive()
{
    InitHeader();
    m_PartialText.Empty();
}

bool HttpEngineHeader::PartialReceive(const StringA& piece)
{
    // A piece that completes another block (the response after a redirect or an interim one)
    // brings a new status line: the fields of the block before must not carry over into it.
    const int64 lastBlock = http_header_detail::LastBlockOffset(m_PartialText);
    m_PartialText += piece.GetString();
    if (http_header_detail::LastBlockOffset(m_PartialText) != lastBlock)
        InitHeader();
    return SetData(m_PartialText, false, false);
}

uint32 HttpEngineHeader::GetCount() const { return static_cast<uint32>(m_Fields.size()); }

const pair<const StringA, StringA>* HttpEngineHeader::FieldAt(uint32 i) const
{
    if (i >= m_Fields.size())
        return nullptr;
    auto it = m_Fields.begin();
    while (i--)
        ++it;
    return &*it;
}

StringA HttpEngineHeader::GetParamName(uint32 i) const
{
    const auto* field = FieldAt(i);
    return field ? field->first : StringA();
}

StringA HttpEngineHeader::GetParamValue(uint32 i) const
{
    const auto* field = FieldAt(i);
    return field ? field->second : StringA();
}

} // namespace pz
