// Response header text from outside: parsed whole (every field or the known ones only) and fed in
// pieces through PartialReceive (byte 0 gives the piece size), which must agree on the outcome and
// on every field.
#include <Platform/Internet/HttpEngineHeader.h>
#include <Platform/Strings/DString.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace pz;

namespace {

// The typed getters answer what the stored fields say (they read the recognised fields directly).
void CheckTyped(const HttpEngineHeader& h)
{
    auto number = [&](const char* name) { return h.GetFieldValue(name).ToLargeInt(); };
    auto same = [&](const StringA& got, const char* name) { return got.Compare(h.GetFieldValue(name).GetString()) == 0; };
    if (!same(h.GetEncoding(), "X-Q47-ENCODING") || !same(h.GetSessionID(), "X-Q47-SESSION") ||
        !same(h.GetFileName(), "X-Q47-FILENAME") || h.GetContentStartPos() != number("X-Q47-OFFSET"))
        std::abort();
    const int64 final = number("X-Q47-FINAL-SIZE");
    const int64 finalLength = final != 0 ? final - number("X-Q47-OFFSET") : number("CONTENT-LENGTH");
    const bool uncompressed = !h.GetFieldValue("X-Q47-UNCOMPRESSED-SIZE").IsEmpty();
    if (h.GetFinalContentLength() != finalLength ||
        h.GetContentLength() != (uncompressed ? number("X-Q47-UNCOMPRESSED-SIZE") : finalLength))
        std::abort();
    const StringA* elapsed = h.FindKnown(HttpEngineHeader::eElapsedMs);
    if (elapsed && !same(*elapsed, "X-TW-ELAP_MS"))
        std::abort();
}

void CheckFields(const HttpEngineHeader& h)
{
    if (h.GetCount() < HttpEngineHeader::kKnownFieldCount)
        std::abort(); // the known names are always there
    for (uint32 i = 0; i < h.GetCount(); ++i) {
        const StringA name = h.GetParamName(i);
        const StringA value = h.GetParamValue(i);
        const char* n = name.GetString();
        if (!*n || std::strstr(n, "\r\n") || std::strchr(n, ':'))
            std::abort(); // one line's name, never empty, never spanning lines
        for (const char* p = n; *p; ++p)
            if (*p >= 'a' && *p <= 'z')
                std::abort();
        if (std::strstr(value.GetString(), "\r\n"))
            std::abort(); // a value never takes in the next line
        if (h.GetFieldValue(name).Compare(value.GetString()) != 0)
            std::abort();
    }
    if (!h.GetParamName(h.GetCount()).IsEmpty())
        std::abort();
    CheckTyped(h);
}

// Every field of a and b alike, name and value.
bool SameFields(const HttpEngineHeader& a, const HttpEngineHeader& b)
{
    if (a.GetCount() != b.GetCount())
        return false;
    for (uint32 i = 0; i < a.GetCount(); ++i)
        if (a.GetParamName(i).Compare(b.GetParamName(i).GetString()) != 0 ||
            a.GetParamValue(i).Compare(b.GetParamValue(i).GetString()) != 0)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const char* text = reinterpret_cast<const char*>(data + 1);
    // StringA ends at a zero byte: the text is what comes before it.
    const size_t len = strnlen(text, size - 1);
    const StringA whole(text, static_cast<uint32>(len));

    HttpEngineHeader all;
    const bool ok = all.SetData(whole, false, true);
    if (!ok && all.GetStatusCode() != -1)
        std::abort();
    CheckFields(all);
    HttpEngineHeader known(whole, true);
    if (known.GetStatusCode() != all.GetStatusCode() || known.GetCount() > all.GetCount())
        std::abort();
    CheckFields(known);

    HttpEngineHeader parts;
    parts.BeginPartialReceive();
    const size_t piece = data[0] % 64 + 1;
    bool done = false;
    for (size_t at = 0; at < len; at += piece) {
        const size_t n = len - at < piece ? len - at : piece;
        done = parts.PartialReceive(StringA(text + at, static_cast<uint32>(n)));
    }
    if (len && (done != ok || parts.GetStatusCode() != all.GetStatusCode() ||
                parts.GetStatusStr().Compare(all.GetStatusStr().GetString()) != 0 || !SameFields(parts, all)))
        std::abort(); // a block's fields never carry over into the next one
    CheckFields(parts);

    // Parsed without a reset, the recognised fields are made by the parse itself; a copy holds
    // its own.
    HttpEngineHeader bare;
    bare.SetData(whole, false, false);
    CheckTyped(bare);
    const HttpEngineHeader copy(all);
    if (!SameFields(copy, all))
        std::abort();
    CheckTyped(copy);

    // A header kept from an earlier response (the second half of the text) and parsed again
    // holds what a new one holds: nothing of the earlier response stays.
    HttpEngineHeader reused(StringA(text + len / 2, static_cast<uint32>(len - len / 2)), false);
    if (reused.Assign(whole, false) != ok || reused.GetStatusCode() != all.GetStatusCode() ||
        reused.GetStatusStr().Compare(all.GetStatusStr().GetString()) != 0 || !SameFields(reused, all))
        std::abort();
    // And again with the known names only: the earlier response's other fields are not among them.
    reused.Assign(StringA(text + len / 2, static_cast<uint32>(len - len / 2)), false);
    if (reused.Assign(whole, true) != ok || reused.GetStatusCode() != known.GetStatusCode() || !SameFields(reused, known))
        std::abort();
    CheckTyped(reused);
    return 0;
}
