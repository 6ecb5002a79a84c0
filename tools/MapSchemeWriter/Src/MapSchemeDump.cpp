// The writer's own reading of map scheme files back into descriptions: a plain walk over the
// wire format under the writer's field tables, apart from the engine's loader on purpose.
#include <MapSchemeWriter/MapSchemeWriter.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace mapschemewriter {

namespace {

// A bounded cursor over bytes; every read fails once the bytes run out.
class Cursor {
public:
    // Both at and end are offsets into the whole string, not into a record, and end must not
    // exceed its size. The string is held by reference and must outlive the cursor.
    Cursor(const std::string& bytes, size_t at, size_t end) : m_Bytes(bytes), m_At(at), m_End(end) {}
    bool AtEnd() const { return m_At >= m_End; }
    size_t At() const { return m_At; }
    // Seven bits a byte, lowest first, the top bit set while more follow: AC 02 gives 0x2C + (2 <<
    // 7) = 300. A tenth byte that still announces another fails. After a failure the cursor has
    // moved on, so the read cannot simply be tried again.
    bool Varint(uint64_t& value)
    {
        value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (m_At >= m_End)
                return false;
            const uint8_t b = uint8_t(m_Bytes[m_At++]);
            value |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80))
                return true;
        }
        return false;
    }
    // Larger values are refused rather than cut to 32 bits, and value then stays as it was.
    bool U32(uint32_t& value)
    {
        uint64_t v = 0;
        if (!Varint(v) || v > 0xFFFFFFFFu)
            return false;
        value = uint32_t(v);
        return true;
    }
    // The bits are put together from little-endian bytes, whatever the machine's own order: 00 00
    // 80 3F is 1.0.
    bool Float(float& value)
    {
        if (m_End - m_At < 4)
            return false;
        uint32_t bits = 0;
        for (int k = 0; k < 4; ++k)
            bits |= uint32_t(uint8_t(m_Bytes[m_At + k])) << (8 * k);
        m_At += 4;
        std::memcpy(&value, &bits, 4);
        return true;
    }
    // A length-delimited value: its content as a cursor.
    bool Bytes(size_t& start, size_t& size)
    {
        uint64_t n = 0;
        // Comparing n with what is left avoids the sum m_At + n, which a huge n could wrap around.
        if (!Varint(n) || n > m_End - m_At)
            return false;
        start = m_At;
        size = size_t(n);
        m_At += size;
        return true;
    }
    bool Text(std::string& out)
    {
        size_t start = 0, size = 0;
        if (!Bytes(start, size))
            return false;
        out.assign(m_Bytes, start, size);
        return true;
    }

private:
    const std::string& m_Bytes;
    size_t m_At;
    size_t m_End;
};

using TField = std::function<bool(Cursor&, uint32_t field, uint32_t wire)>;

// The fields of a length-delimited record, each handed to onField; false on a field it refuses.
bool Walk(const std::string& bytes, size_t start, size_t size, const TField& onField)
{
    // The handler must consume the value itself, as bytes it leaves would be taken for the next
    // key. Key 0x0A splits into field 1 and wire type 2. Nothing is skipped: one refused field
    // fails the whole record.
    Cursor c(bytes, start, start + size);
    while (!c.AtEnd()) {
        uint64_t key = 0;
        if (!c.Varint(key) || key > 0xFFFFFFFFu || !onField(c, uint32_t(key >> 3), uint32_t(key & 7)))
            return false;
    }
    return true;
}

// The content of a nested record: a cursor's next length-delimited value.
bool Nested(Cursor& c, const std::string& bytes, const TField& onField)
{
    size_t start = 0, size = 0;
    // Bytes moves c past the record before the content is walked with a cursor of its own, so
    // inner fields cannot read beyond the record and c stands at the next outer field.
    return c.Bytes(start, size) && Walk(bytes, start, size, onField);
}

// The target is set only on success, and a repeated field overwrites the earlier value.
template <class T> bool U32Into(Cursor& c, uint32_t wire, std::optional<T>& target)
{
    uint32_t v = 0;
    if (wire != 0 || !c.U32(v))
        return false;
    target = v;
    return true;
}

bool FloatInto(Cursor& c, uint32_t wire, std::optional<float>& target)
{
    float v = 0;
    if (wire != 5 || !c.Float(v))
        return false;
    target = v;
    return true;
}

bool TextInto(Cursor& c, uint32_t wire, std::optional<std::string>& target)
{
    std::string v;
    if (wire != 2 || !c.Text(v))
        return false;
    target = v;
    return true;
}

// The two forms differ by one field number: a list label has id 1, icon 2 and text 3, a default
// label icon 1 and text 2. Field 2 is therefore the icon in one and the text in the other.
bool ReadLabel(Cursor& c, const std::string& b, uint32_t wire, bool listForm, TLabel& label)
{
    if (wire != 2)
        return false;
    const uint32_t iconField = listForm ? 2 : 1;
    return Nested(c, b, [&](Cursor& r, uint32_t f, uint32_t w) {
        if (listForm && f == 1)
            return U32Into(r, w, label.id);
        if (f == iconField && w == 2)
            return Nested(r, b, [&](Cursor& i, uint32_t g, uint32_t v) {
                return g == 1 ? U32Into(i, v, label.icon) : g == 2 && FloatInto(i, v, label.iconSize);
            });
        if (f == iconField + 1 && w == 2)
            return Nested(r, b, [&](Cursor& t, uint32_t g, uint32_t v) {
                return g == 1   ? U32Into(t, v, label.textColor)
                       : g == 2 ? U32Into(t, v, label.textOuterColor)
                                : g == 3 && FloatInto(t, v, label.textSize);
            });
        return false;
    });
}

bool ReadChain(Cursor& c, const std::string& b, uint32_t wire, TChain& chain)
{
    return wire == 2 && Nested(c, b, [&](Cursor& r, uint32_t f, uint32_t w) {
               return f == 1 ? U32Into(r, w, chain.id) : f == 2 && U32Into(r, w, chain.icon);
           });
}

// The wire type is checked by the caller. List entries are appended first and then filled in
// place, so a failed read leaves a partly filled last entry.
bool ReadScheme(Cursor& c, const std::string& b, TScheme& s)
{
    return Nested(c, b, [&](Cursor& r, uint32_t f, uint32_t w) {
        switch (f) {
        case 1:
            return TextInto(r, w, s.id);
        case 3:
            // Starting from a fresh label makes a repeated field replace the earlier one as a
            // whole instead of merging with it; defPoi and link work the same way.
            s.defCity = TLabel();
            return ReadLabel(r, b, w, false, *s.defCity);
        case 4:
            s.cities.emplace_back();
            return ReadLabel(r, b, w, true, s.cities.back());
        case 5:
            s.defPoi = TLabel();
            return ReadLabel(r, b, w, false, *s.defPoi);
        case 6:
            s.pois.emplace_back();
            return ReadLabel(r, b, w, true, s.pois.back());
        case 7:
            s.chains.emplace_back();
            return ReadChain(r, b, w, s.chains.back());
        case 8:
            s.symbols.emplace_back();
            return ReadChain(r, b, w, s.symbols.back());
        case 10:
            s.link = TLink();
            return w == 2 && Nested(r, b, [&](Cursor& l, uint32_t g, uint32_t v) {
                       std::optional<float>* const targets[] = {&s.link->tunnelSet, &s.link->bridgeSet,
                                                                &s.link->tunnelClear, &s.link->bridgeClear};
                       // The range test must come first, as g - 1 indexes the array: field 1 is
                       // tunnelSet, field 4 bridgeClear.
                       return g >= 1 && g <= 4 && FloatInto(l, v, *targets[g - 1]);
                   });
        default:
            return false;
        }
    });
}

bool Inflate(const std::string& packed, std::string& plain)
{
    z_stream z{};
    // Negative window bits select raw deflate, with no zlib header or checksum, which is the form
    // Deflate produces.
    if (inflateInit2(&z, -15) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = uInt(packed.size());
    int rc = Z_OK;
    char buffer[16384];
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        plain.append(buffer, sizeof buffer - z.avail_out);
        // A full buffer may mean that more output is waiting, so the loop goes round again; with
        // room left and no input, the stream has stopped before its end.
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0)
            rc = Z_DATA_ERROR; // cut short
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

// Group-framed language records up to the section's end.
bool ReadTranslations(const std::string& b, size_t start, size_t size, std::vector<TLanguage>& languages)
{
    Cursor c(b, start, start + size);
    // Carried from language to language: with longest strings of 5 and then 3 bytes, a hint of 5
    // is dropped from either record, while a hint of 3 in the second is kept.
    uint32_t longest = 0;
    while (!c.AtEnd()) {
        uint64_t key = 0;
        // Key 3 is field 0 with wire type 3, a group start, and key 4 below is the group's end. A
        // group has no length, so running out of bytes before key 4 is a failure.
        if (!c.Varint(key) || key != 3)
            return false;
        TLanguage l;
        // Only a field 3 turns this on again, so a record without a hint is written back without
        // one.
        l.writeLengthHint = false;
        for (;;) {
            if (!c.Varint(key))
                return false;
            if (key == 4)
                break;
            const uint32_t f = uint32_t(key >> 3), w = uint32_t(key & 7);
            std::string packed;
            // When the read fails, no later test matches this field number and the loop reaches
            // the return of false; fields 2 and 3 rely on the same.
            if (f == 1 && TextInto(c, w, l.code))
                continue;
            if (f == 2 && w == 2 && c.Text(packed)) {
                std::string plain;
                if (!Inflate(packed, plain))
                    return false;
                l.strings.clear();
                for (size_t at = 0; at < plain.size();) {
                    // Each string ends in a zero byte: 61 00 62 63 00 gives a and bc. A last
                    // string without its zero fails the read.
                    const size_t zero = plain.find('\0', at);
                    if (zero == std::string::npos)
                        return false;
                    l.strings.push_back(plain.substr(at, zero - at));
                    at = zero + 1;
                }
                continue;
            }
            if (f == 3 && U32Into(c, w, l.lengthHint)) {
                l.writeLengthHint = true;
                continue;
            }
            return false;
        }
        // A hint the writer would have computed is left to it.
        for (const std::string& text : l.strings)
            longest = std::max(longest, uint32_t(text.size()));
        if (l.lengthHint && *l.lengthHint == longest)
            l.lengthHint.reset();
        languages.push_back(l);
    }
    return true;
}

bool ReadBlobs(const std::string& b, size_t start, size_t size, std::vector<std::string>& blobs)
{
    // A blob has a length but no key, so a single 00 byte is an empty blob. Order matters, because
    // blob references are relative to this section.
    Cursor c(b, start, start + size);
    while (!c.AtEnd()) {
        std::string blob;
        if (!c.Text(blob))
            return false;
        blobs.push_back(blob);
    }
    return true;
}

} // namespace

// The description is reset first and filled during the walk, so after a failure it holds whatever
// was read up to that point.
bool ReadMapScheme(const std::string& bytes, TMapScheme& out, std::string& error)
{
    out = TMapScheme();
    // The minimum of 14 is the 12-byte name, the opening 03 and the closing 04; such a file reads
    // as an empty description. Testing the size first keeps the accesses to byte 12 and the last
    // byte within the string.
    if (bytes.size() < 14 || bytes.compare(0, 12, "xq_mapscheme") != 0 || bytes[12] != 3 || bytes.back() != 4) {
        error = "not a map scheme file";
        return false;
    }
    const std::string& b = bytes;
    const bool read = Walk(b, 13, b.size() - 14, [&](Cursor& c, uint32_t f, uint32_t w) {
        if (w != 2)
            return false;
        switch (f) {
        case 1:
            out.schemes.emplace_back();
            return ReadScheme(c, b, out.schemes.back());
        case 2:
            out.poiCategories.emplace_back();
            return Nested(c, b, [&](Cursor& r, uint32_t g, uint32_t v) {
                TPoiCategory& p = out.poiCategories.back();
                if (g == 1)
                    return U32Into(r, v, p.id);
                // The entry is added before its record is read, so a subcategory without an id
                // stays in the list as an empty optional.
                p.subcategories.emplace_back();
                return g == 3 && v == 2 && Nested(r, b, [&](Cursor& s, uint32_t h, uint32_t x) {
                           return h == 1 && U32Into(s, x, p.subcategories.back());
                       });
            });
        case 3:
            out.genericCategories.emplace_back();
            return Nested(c, b, [&](Cursor& r, uint32_t g, uint32_t v) {
                TGenericCategory& gc = out.genericCategories.back();
                if (g == 1)
                    return U32Into(r, v, gc.icon);
                if (g == 5)
                    return U32Into(r, v, gc.id);
                size_t start = 0, size = 0;
                if (g != 3 || v != 2 || !r.Bytes(start, size))
                    return false;
                // Packed: the content is varints, no keys.
                for (Cursor p(b, start, start + size); !p.AtEnd();) {
                    uint64_t id = 0;
                    // Categories are stored in 16 bits, so a larger number fails instead of being
                    // cut.
                    if (!p.Varint(id) || id > 0xFFFF)
                        return false;
                    gc.categories.push_back(uint16_t(id));
                }
                return true;
            });
        case 4:
            out.textures.emplace_back();
            return Nested(c, b, [&](Cursor& r, uint32_t g, uint32_t v) {
                TTexture& t = out.textures.back();
                return g == 1 ? TextInto(r, v, t.id) : g == 2 && U32Into(r, v, t.image);
            });
        case 5: {
            size_t start = 0, size = 0;
            // Set even for an empty section, which keeps it apart from a missing one; a repeated
            // section replaces the earlier. The blobs below follow the same rule.
            out.translations.emplace();
            return c.Bytes(start, size) && ReadTranslations(b, start, size, *out.translations);
        }
        case 6: {
            size_t start = 0, size = 0;
            out.blobs.emplace();
            return c.Bytes(start, size) && ReadBlobs(b, start, size, *out.blobs);
        }
        default:
            return false;
        }
    });
    // The nested readers return only true or false, so their failures all share this text.
    if (!read)
        error = "a field outside the writer's tables, a wrong wire type or a cut";
    return read;
}

} // namespace mapschemewriter
