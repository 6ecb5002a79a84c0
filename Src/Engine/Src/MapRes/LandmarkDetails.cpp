#include <Engine/MapRes/LandmarkDetails.h>

namespace mapres {

namespace {

// A piece of the details text: [begin, end).
struct TSpan {
    const char16_t* begin;
    const char16_t* end;

    uint32 Length() const { return uint32(end - begin); }
    bool StartsWith(const char16_t* prefix) const
    {
        const char16_t* p = begin;
        for (; *prefix; ++prefix, ++p)
            if (p == end || *p != *prefix)
                return false;
        return true;
    }
    // Null when ch does not occur.
    const char16_t* Find(char16_t ch, const char16_t* from) const
    {
        for (const char16_t* p = from; p < end; ++p)
            if (*p == ch)
                return p;
        return nullptr;
    }
    const char16_t* FindLast(char16_t ch) const
    {
        for (const char16_t* p = end; p > begin; --p)
            if (p[-1] == ch)
                return p - 1;
        return nullptr;
    }
    pz::StringW Text() const { return pz::StringW(begin, Length()); }
};

// ", " and then "," become " ", then white space goes from both ends.
pz::StringW StreetName(const TSpan& rest)
{
    pz::StringW out;
    out.SetMaxSize(rest.Length());
    for (const char16_t* p = rest.begin; p < rest.end; ++p) {
        if (*p == u',') {
            out += u' ';
            if (p + 1 < rest.end && p[1] == u' ')
                ++p;
        } else {
            out += *p;
        }
    }
    return out.Trimmed();
}

// "N:value;..." entries of types 3 and 4; false when none was taken.
bool TakeExtEntries(const TSpan& rest, TLandmarkDetails& out)
{
    static const char16_t kExtName[] = u"Ext:";
    bool taken = false;
    for (const char16_t* at = rest.begin; at < rest.end;) {
        const char16_t* stop = rest.Find(u';', at);
        if (!stop)
            stop = rest.end;
        const TSpan entry{at, stop};
        // Over the ";" only when there is one: no pointer may point beyond the token's end.
        at = stop == rest.end ? stop : stop + 1;
        const char16_t* colon = entry.Find(u':', entry.begin);
        if (!colon || colon == entry.begin)
            continue;
        uint32 number = 0;
        bool digits = true;
        for (const char16_t* p = entry.begin; p < colon && digits; ++p) {
            digits = *p >= u'0' && *p <= u'9';
            // Only 3 and 4 count: a longer number need not be read to its end.
            number = number > 9 ? number : number * 10 + uint32(*p - u'0');
        }
        if (!digits || (number != 3 && number != 4))
            continue;
        out.contacts.push_back(
            TLandmarkDetails::TContact{int(number), TSpan{colon + 1, entry.end}.Text(), pz::StringW(kExtName)});
        taken = true;
    }
    return taken;
}

void ClassifyToken(const TSpan& token, const TDetailsLabels& labels, TLandmarkDetails& out)
{
    const uint32 n = token.Length();
    if (token.begin[0] == u'(' && n >= 2 && token.end[-1] == u')') {
        out.postalCode = TSpan{token.begin + 1, token.end - 1}.Text();
        out.hasPostalCode = true;
        return;
    }
    if (token.StartsWith(u"Fax:"))
        return;
    static const struct {
        const char16_t* prefix;
        uint32 length;
        int type;
    } kContacts[] = {{u"Tel:", 4, 0}, {u"Email:", 6, 1}, {u"Web:", 4, 2}};
    for (const auto& contact : kContacts) {
        if (!token.StartsWith(contact.prefix))
            continue;
        const pz::StringW& name = contact.type == 0 ? labels.phone : contact.type == 1 ? labels.email : labels.url;
        out.contacts.push_back(
            TLandmarkDetails::TContact{contact.type, TSpan{token.begin + contact.length, token.end}.Text(), name});
        return;
    }
    if (token.StartsWith(u"Ext:") && TakeExtEntries(TSpan{token.begin + 4, token.end}, out))
        return;
    if (token.StartsWith(u"Near:") && !labels.nearFormat.IsEmpty()) {
        out.streetName = FormatNear(labels.nearFormat, token.begin + 5, token.end);
        out.hasStreetName = true;
        return;
    }
    TSpan rest = token;
    const char16_t* close = token.begin[0] == u'<' ? token.Find(u'>', token.begin + 1) : nullptr;
    const char16_t* open = !close && token.end[-1] == u'>' ? token.FindLast(u'<') : nullptr;
    if (close) {
        out.streetNumber = TSpan{token.begin + 1, close}.Text();
        out.hasStreetNumber = true;
        rest = TSpan{close + 1, token.end};
    } else if (open) {
        out.streetNumber = TSpan{open + 1, token.end - 1}.Text();
        out.hasStreetNumber = true;
        rest = TSpan{token.begin, open};
    }
    if (rest.Length() == 0)
        return;
    out.streetName = StreetName(rest);
    out.hasStreetName = true;
}

} // namespace

void ParseLandmarkDetails(const char16_t* text, uint32 length, const TDetailsLabels& labels, TLandmarkDetails& out)
{
    const char16_t* end = text + length;
    for (const char16_t* at = text; at < end;) {
        while (at < end && *at == u'\r')
            ++at;
        const char16_t* stop = at;
        while (stop < end && *stop != u'\r')
            ++stop;
        if (stop > at)
            ClassifyToken(TSpan{at, stop}, labels, out);
        at = stop;
    }
}

pz::StringW FormatNear(const pz::StringW& format, const char16_t* place, const char16_t* placeEnd)
{
    pz::StringW out;
    const char16_t* f = format.GetString();
    bool placed = false;
    for (; f && *f; ++f) {
        if (!placed && f[0] == u'%' && f[1] == u's') {
            for (const char16_t* p = place; p < placeEnd; ++p)
                out += *p;
            placed = true;
            ++f;
        } else {
            out += *f;
        }
    }
    return out;
}

} // namespace mapres
