/*
 * Decodes records made of keyed fields from a stream that may run dry at any byte, keeping its
 * place in members so that the next call resumes there. A struct opens with the key 0x03 or a
 * length count; after the begin and map hooks, decode_fields reads key after key and hands the
 * value to the decoder registered for that number, or to m_skipper. Over a plain BinMem,
 * fields_at_hand does this straight on the buffer. The field table lives in m_pBlockAlloc, so it
 * is torn down before that allocator is freed. The dump functions walk the same format and write
 * it as text.
 */
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/IO/BinFile.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <algorithm>
#include <climits>
#include <cstring>

namespace pz {

_CBFieldDecoderBase::~_CBFieldDecoderBase() = default;

// Passes over one value, in up to two phases: phase 0 reads an integer, phase 1 skips m_value
// bytes. A length-delimited value needs both, the integer of phase 0 being the count for phase 1;
// fixed values start in phase 1 with 8 or 4.
DecStat _CBSkipDecoder::decode(Stream& in, _CBFieldType wireType)
{
    // The wire type is looked at only when a new value begins. On a resumed call the stored m_type
    // and m_phase decide.
    if (m_idle) {
        switch (wireType) {
        case eVarInt:
        case eLengthDelimited:
            m_phase = 0;
            restart_value();
            break;
        case eFixed64:
            m_phase = 1;
            m_value = 8;
            break;
        case eFixed32:
            m_phase = 1;
            m_value = 4;
            break;
        // m_idle is still set here, so a refused type leaves nothing to undo.
        default:
            return eFailed;
        }
        m_type = wireType;
        m_idle = false;
    }
    if (m_phase == 0) {
        const DecStat st = read(in);
        if (st == eNeedMore)
            return st;
        if (st == eFailed) {
            reset();
            return st;
        }
        if (m_type == eVarInt) {
            reset();
            return eDone;
        }
        m_phase = 1;
    }
    // A count of zero falls through to eDone without asking for input.
    while (m_value) {
        const uint64 available = _CBInputLeft(in);
        if (!available)
            return eNeedMore;
        // Skips no more than the input holds: 10000 bytes arriving 4096 at a time go in steps of
        // 4096, 4096 and 1808, with m_value holding the rest between calls.
        const uint64 n = m_value < available ? m_value : available;
        if (!in.Skip(static_cast<long>(n))) {
            reset();
            return eFailed;
        }
        m_value -= n;
    }
    reset();
    return eDone;
}

StructDecoder::StructDecoder(bool main) : m_bMain(main) {}

// The allocator is borrowed: m_bMain is false, so the destructor leaves it alone. It has to
// outlive this decoder, whose table and entries are placed in it.
StructDecoder::StructDecoder(BlockAllocMgr::PAllocator* blockAlloc) : m_pBlockAlloc(blockAlloc), m_bMain(false)
{
    if (m_pBlockAlloc)
        make_table();
}

// The order is fixed: the decoders are reached through the table, and the table's memory belongs
// to the allocator, which therefore goes last.
StructDecoder::~StructDecoder()
{
    clear_fields();
    destroy_table();
    if (m_bMain)
        delete m_pBlockAlloc;
}

// Expects no allocator to be attached yet, as the pointer is overwritten without a delete. The
// destructor frees the new one only when m_bMain is set.
bool StructDecoder::attach_block_alloc()
{
    m_pBlockAlloc = new BlockAllocMgr::PAllocator(false);
    return m_pBlockAlloc && make_table();
}

// m_pFields is set only once the table is whole, so after a failure the lookups do not meet a
// half-built one.
bool StructDecoder::make_table()
{
    BlockAllocMgr::PAllocatorSelector selected(m_pBlockAlloc);
    void* memory = m_pBlockAlloc->Malloc(sizeof(TFieldTable));
    if (!memory)
        return false;
    TFieldTable* table = ::new (memory) TFieldTable();
    // The tree's header node comes from the block allocator too.
    if (!table->has_header()) {
        table->~TFieldTable();
        return false;
    }
    m_pFields = table;
    return true;
}

// Runs the table's destructor but hands no memory back; that is left to the allocator's Free or
// delete. The decoders are not destroyed here, so clear_fields has to come first. The direct slots
// point into the table's nodes and must not outlive them.
void StructDecoder::destroy_table()
{
    if (m_pFields) {
        m_pFields->~TFieldTable();
        m_pFields = nullptr;
    }
    std::fill(m_direct, m_direct + kDirectFields, nullptr);
    m_logCount = m_logAt = 0;
}

void StructDecoder::clear_fields()
{
    m_current = nullptr;
    if (!m_pFields)
        return;
    // The entries hold plain pointers, so clearing the table would not run the decoders'
    // destructors.
    for (TFieldTable::iterator it = m_pFields->begin(); it != m_pFields->end(); ++it)
        it->second.decoder->~_CBFieldDecoderBase();
    m_pFields->clear();
    std::fill(m_direct, m_direct + kDirectFields, nullptr);
    m_logCount = m_logAt = 0;
}

StructDecoder::PField* StructDecoder::find_in_table(uint32 field) const
{
    if (!m_pFields)
        return nullptr;
    TFieldTable::iterator it = m_pFields->find(field);
    return it != m_pFields->end() ? &it->second : nullptr;
}

// Registers a decoder under a field number, stamped with the current m_structs. The field loops
// compare that stamp, so a field registered for struct 3 and not renewed for struct 4 is skipped
// in struct 4. On a null return the decoder passed in has already been destroyed and must not be
// used.
StructDecoder::PField* StructDecoder::put_field(uint32 field, PField* entry, _CBFieldDecoderBase* made,
                                                const void* kind, _CBFieldType wire, bool nested, TTakeValue take)
{
    if (entry) {
        // Another kind under a known number: the old decoder goes, its memory stays in the arena.
        entry->decoder->~_CBFieldDecoderBase();
        *entry = PField{made, kind, m_structs, field, wire, nested, take};
        return entry;
    }
    pair<TFieldTable::iterator, bool> inserted =
        m_pFields->insert(TFieldTable::value_type(field, PField{made, kind, m_structs, field, wire, nested, take}));
    // The failure flag is cleared so that a later insert is not judged by this one.
    if (!inserted.second || m_pFields->is_alloc_failed()) {
        m_pFields->get_allocator().set_alloc_failed(false);
        made->~_CBFieldDecoderBase();
        return nullptr;
    }
    // Low numbers also get a slot that leads straight to their node. An entry replaced above is
    // assigned in place, so pointers to it remain right.
    if (field < kDirectFields)
        m_direct[field] = &inserted.first->second;
    return &inserted.first->second;
}

// Drops the struct in progress and the Failed state but keeps the registered fields and the count
// in m_structs.
void StructDecoder::restart()
{
    m_state = Start;
    m_current = nullptr;
    m_acc.clear();
    m_remaining = 0;
    m_skipper.reset();
}

// A main decoder also gives up its fields and starts over with a fresh table. Free has to follow
// both teardown steps, since they still touch the memory it takes back. Other decoders only
// restart, because their allocator is shared with its owner.
void StructDecoder::reset()
{
    if (m_bMain && m_pBlockAlloc) {
        clear_fields();
        destroy_table();
        m_pBlockAlloc->Free();
        make_table();
    }
    restart();
}

// Start counts as inside a struct once part of its opening key or count has been read.
bool StructDecoder::in_struct() const
{
    return m_state == Fields || m_state == Skipping || (m_state == Start && m_acc.reading());
}

DecStat StructDecoder::decode_all(Stream& in)
{
    // A plain memory stream's size and position are read without the virtual calls.
    BinMem* const mem = &typeid(in) == &typeid(BinMem) ? static_cast<BinMem*>(&in) : nullptr;
    // The type test is for BinMem exactly: a derived class could override GetSize or Tell, and
    // these qualified calls would pass its versions by.
    const long limit = mem ? mem->BinMem::GetSize() : in.GetSize();
    DecStat st;
    do
        st = decode(in);
    while (st == eDone && (mem ? mem->BinMem::Tell() : in.Tell()) < limit);
    return st;
}

// The limit is tested between structs only, so a struct that begins before it is read to its end
// even if that lies beyond. At least one decode is made, even for n = 0.
DecStat StructDecoder::decode_all(Stream& in, unsigned long n)
{
    const long at = in.Tell();
    // Capped instead of added when at + n would not fit in a long.
    const long limit = n > static_cast<unsigned long>(LONG_MAX - at) ? LONG_MAX : at + static_cast<long>(n);
    DecStat st;
    do
        st = decode(in);
    while (st == eDone && in.Tell() < limit);
    return st;
}

// The end hook runs while the state is still Fields. Raising m_structs then outdates the stamps of
// the fields registered for this struct.
DecStat StructDecoder::finish_struct()
{
    if (!end_struct())
        return fail();
    m_state = Finished;
    ++m_structs;
    return eDone;
}

DecStat StructDecoder::end_main_struct()
{
    if (m_state == Skipping) {
        // A skipped main struct stores nothing and gets no end hook.
        m_state = Finished;
        ++m_structs;
        return eDone;
    }
    return finish_struct();
}

// Returns eNeedMore with the state kept when the input runs out. Failed is answered at once until
// a restart, while Finished turns back into Start, so one decoder can read a series of structs.
DecStat StructDecoder::decode(Stream& in)
{
    if (m_state == Failed)
        return eFailed;
    if (m_state == Finished) {
        m_state = Start;
        m_current = nullptr;
    }
    if (m_state == Start) {
        const DecStat st = m_acc.read(in);
        if (st == eNeedMore)
            return st;
        if (st == eFailed)
            return fail();
        if (m_bMain) {
            if (m_acc.value() != 0x03)
                return fail();
        } else {
            // The count is later added to a signed position, so a value that would turn negative
            // in the cast is refused first.
            if (m_acc.value() > static_cast<uint64>(INT64_MAX))
                return fail();
            m_remaining = static_cast<int64>(m_acc.value());
        }
        bool skip = false;
        if (!begin_struct(skip))
            return fail();
        if (skip) {
            m_state = Skipping;
            // A nested struct is passed over by its count; a main one field by field up to its end key.
            if (!m_bMain)
                m_skipper.pass_over(static_cast<uint64>(m_remaining));
        } else {
            m_logAt = 0;
            // Registrations made here carry the current m_structs; entries that are not renewed
            // are treated as unknown numbers.
            if (!map_struct())
                return fail();
            m_state = Fields;
            // An empty nested struct has no key to wait for. Going on to the field loop would mean
            // looking for one in bytes that belong to the parent.
            if (!m_bMain && m_remaining == 0)
                return finish_struct();
        }
    }
    if (m_state == Skipping && !m_bMain) {
        const DecStat st = m_skipper.decode(in, eLengthDelimited);
        if (st == eFailed)
            return fail();
        if (st == eDone) {
            // Only this occurrence is left out: the next one starts at begin again.
            m_state = Finished;
            ++m_structs;
        }
        return st;
    }
    return decode_fields(in);
}

// Inlined into the field loop, its one caller: this is the path of nearly every field.
inline __attribute__((always_inline)) bool StructDecoder::fields_at_hand(BinMem& mem, int64 end, DecStat& result)
{
    // True means result is the answer for the whole decode call. False sends decode_fields on,
    // either with m_current set for the key just taken, or with none and the next key still unread
    // in the stream.
    result = eNeedMore;
    for (;;) {
        const unsigned char* const first = mem.ReadCursor();
        const unsigned char* const bufEnd = first + mem.ReadLeft();
        // The nested struct's end as a place in the bytes at hand, or null beyond them (main
        // structs have none).
        const int64 room = end - mem.BinMem::Tell();
        // With 10 bytes at hand and the end 6 away, last is first + 6. With the end 20 away it is
        // null, and whatever is at hand lies within the struct.
        const unsigned char* const last = m_bMain || room > bufEnd - first ? nullptr : first + (room > 0 ? room : 0);
        const unsigned char* p = first;
        // The decoder that reads the value after the last key taken, when it is not taken here.
        _CBFieldDecoderBase* handed = nullptr;
        bool nested = false;
        _CBFieldType type = eVarInt;
        DecStat st = eNeedMore;
        bool ended = false; // a main struct's end key taken
        for (;;) {
            uint64 key;
            const unsigned char* const value = _CBParseWholeInt(p, bufEnd, key);
            // A key cut short or too long, a nested struct's end key and a key without a value
            // byte in its struct are left to the general steps.
            if (!value || (last && value >= last))
                break;
            // For a nested struct p stays in front of the end key, so the general steps read it
            // again and fail it.
            if ((key & 7) == eEndGroup) {
                if (m_bMain) {
                    p = value;
                    ended = true;
                }
                break;
            }
            // The field number sits above the low three bits: key 42 is field 5 with wire type 2.
            type = static_cast<_CBFieldType>(key & 7);
            p = value;
            const PField* const entry = m_state == Skipping ? nullptr : find_field(static_cast<uint32>(key >> 3));
            if (!entry || entry->registered != m_structs) {
                handed = &m_skipper;
                break;
            }
            const unsigned char* const next =
                entry->take && entry->wire == type ? entry->take(*entry->decoder, value, bufEnd) : nullptr;
            if (!next) {
                // Another kind, or a number cut short: its decoder reads it.
                handed = entry->decoder;
                nested = entry->nested;
                break;
            }
            p = next;
            if (last && p >= last) {
                // take is bounded by the buffer, not by the struct, so a number may run past last.
                // That fails; landing exactly on last ends the struct.
                st = p > last ? fail() : eDone;
                break;
            }
        }
        // The stream's own position stood still during the inner loop. It has to catch up before
        // the end hook runs or another decoder reads from the stream.
        mem.Consume(static_cast<unsigned long>(p - first));
        if (ended) {
            result = end_main_struct();
            return true;
        }
        if (st != eNeedMore) {
            if (st == eDone) {
                m_remaining = 0;
                st = finish_struct();
            }
            result = st;
            return true;
        }
        if (!handed)
            return false;
        // Kept in members because the value may be cut short and continued by a later call.
        m_currentType = type;
        m_currentNested = nested;
        m_current = handed;
        if (!nested)
            return false;
        // A nested record is read here and now; cut short, it stays the field in progress for
        // the next call.
        st = _CBDecodeNested(*static_cast<StructDecoder*>(m_current), mem, type);
        if (st != eDone) {
            result = st == eFailed ? fail() : field_needs_more(mem.BinMem::Tell(), end);
            return true;
        }
        m_current = nullptr;
        // The nested decoder has moved the stream, so the end is checked anew, and the next round
        // fetches fresh buffer pointers.
        if (!m_bMain) {
            const int64 pos = mem.BinMem::Tell();
            if (pos > end) {
                result = fail();
                return true;
            }
            if (pos == end) {
                m_remaining = 0;
                result = finish_struct();
                return true;
            }
        }
    }
}

DecStat StructDecoder::decode_fields(Stream& in)
{
    // A plain memory stream's position is read without the virtual call, as after every value.
    BinMem* const mem = &typeid(in) == &typeid(BinMem) ? static_cast<BinMem*>(&in) : nullptr;
    auto tell = [mem, &in]() -> int64 { return mem ? mem->BinMem::Tell() : in.Tell(); };
    // When a call stops short, m_remaining is counted from where it stopped, so the end comes out
    // the same: 100 bytes from 20 end at 120, and after a stop at 70 the sum is 70 + 50.
    const int64 start = tell();
    if (!m_bMain && start < 0)
        return fail();
    // A nested struct ends at end; main structs at their end key. A count no input can hold is
    // capped rather than overflowed.
    const int64 end = m_remaining > INT64_MAX - start ? INT64_MAX : start + m_remaining;
    for (;;) {
        DecStat result;
        // The buffer path starts only between fields, since a half-read key lives in m_acc and a
        // half-read value in m_current.
        if (!m_current && mem && !m_acc.reading() && fields_at_hand(*mem, end, result))
            return result;
        if (m_current) {
            // A nested record's decoder is called straight, without its virtual entry; it has
            // nothing to finish.
            const DecStat st = m_currentNested ? _CBDecodeNested(*static_cast<StructDecoder*>(m_current), in, m_currentType)
                                               : m_current->decode(in, m_currentType);
            const int64 pos = tell();
            if (st == eFailed)
                return fail();
            if (st == eNeedMore)
                return field_needs_more(pos, end);
            if (m_current != &m_skipper && !m_currentNested)
                m_current->finished();
            m_current = nullptr;
            if (!m_bMain) {
                // Beyond end, the value has taken bytes that belong to the parent.
                if (pos > end)
                    return fail();
                if (pos == end) {
                    m_remaining = 0;
                    return finish_struct();
                }
            }
            continue;
        }
        const DecStat st = m_acc.read(in);
        const int64 pos = tell();
        if (st == eFailed)
            return fail();
        if (st == eNeedMore) {
            if (m_bMain)
                return st;
            // The part of the key already read stays in m_acc. With no bytes left in the struct
            // the key can never be completed, hence the failure.
            m_remaining = end - pos;
            return m_remaining > 0 ? st : fail();
        }
        const uint64 key = m_acc.value();
        const _CBFieldType type = static_cast<_CBFieldType>(key & 7);
        if (type == eEndGroup)
            return m_bMain ? end_main_struct() : fail();
        // Every wire type but the end key carries at least one value byte.
        if (!m_bMain && pos >= end)
            return fail();
        m_currentType = type;
        // Cleared before the lookup because m_skipper is no StructDecoder, and a leftover true
        // would send it through the cast above.
        m_currentNested = false;
        const PField* entry = m_state == Skipping ? nullptr : find_field(static_cast<uint32>(key >> 3));
        if (!entry || entry->registered != m_structs) {
            m_current = &m_skipper;
            continue;
        }
        m_current = entry->decoder;
        m_currentNested = entry->nested;
    }
}

// Walks one main struct and reports each key. The callback has to consume the value itself, as the
// next key is read from wherever it leaves the stream. Only the opening key can be waited for;
// input that ends later is a failure.
DecStat StructDecoder::dump(Stream& in, TDumpFunc callback)
{
    if (m_state == Failed)
        return eFailed;
    const DecStat st = m_acc.read(in);
    if (st == eNeedMore)
        return st;
    if (st == eFailed || m_acc.value() != 0x03 || !callback(in, 0, eVarInt, eDumpBegin))
        return fail();
    // Every round consumes at least one key byte, so the walk ends with the input.
    for (;;) {
        if (m_acc.read(in) != eDone) {
            m_acc.clear();
            return fail();
        }
        const uint64 key = m_acc.value();
        const _CBFieldType type = static_cast<_CBFieldType>(key & 7);
        if (type == eEndGroup) {
            if (!callback(in, 0, eVarInt, eDumpEnd))
                return fail();
            m_state = Finished;
            return eDone;
        }
        if (!callback(in, static_cast<uint32>(key >> 3), type, eDumpField))
            return fail();
    }
}

namespace struct_decoder_dump {

// Nested structs deeper than this end the text dump: each level costs a tab on every line below
// it, so unbounded input nesting would make the text grow with the square of the input.
constexpr unsigned int kMaxDepth = 64;

// The walk's hooks are never called; the dump needs only the decoder's reading state.
class PWalker : public StructDecoder {
public:
    PWalker() : StructDecoder(true) {}
    bool begin_struct(bool&) override { return true; }
    bool end_struct() override { return true; }
    bool map_struct() override { return true; }
};

// Turns the flat run of callbacks into indented text. Length-delimited fields are entered as
// structs unless their path is listed as a blob. m_ends, m_path and m_indent move together: one
// end, one path segment and one tab for each open struct.
class PTextDump {
public:
    PTextDump(const set<StringA>& blobPaths, const char16_t* outPath) : m_blobs(blobPaths), m_outPath(outPath) {}

    bool operator()(Stream& in, unsigned int field, _CBFieldType type, StructDecoder::TDumpType kind)
    {
        switch (kind) {
        case StructDecoder::eDumpBegin:
            return m_file.Open(m_outPath, BinFile::eWrite);
        case StructDecoder::eDumpEnd:
            m_file.Close();
            return true;
        case StructDecoder::eDumpField:
            break;
        }
        if (!Field(in, field, type))
            return false;
        // One value can close several structs, innermost first, when they end at the same place. A
        // struct of length 0 is closed in the very call that opened it.
        while (!m_ends.empty() && in.Tell() >= m_ends.back()) {
            // The tab goes first, so the closing tag lines up with its opening tag, which was
            // written before the tab was added.
            m_indent.Truncate(m_indent.GetLength() - 1);
            // For "/3/7" the cut is 2, which leaves "/3", the parent's path.
            const int32 cut = m_path.ReverseFind('/');
            if (!m_line.Format_("%s</struct>\r\n", m_indent.GetString()) || !Put() || cut < 0)
                return false;
            m_ends.pop_back();
            m_path.Truncate(static_cast<uint32>(cut));
        }
        return true;
    }

private:
    bool Field(Stream& in, unsigned int field, _CBFieldType type)
    {
        switch (type) {
        case eVarInt: {
            uint64 value = 0;
            unsigned int groups = 0;
            return _CBDecodeInt(in, value, groups) == eDone &&
                   m_line.Format_("%s<uint %u>%u</uint>\r\n", m_indent.GetString(), field, static_cast<uint32>(value)) &&
                   Put();
        }
        case eFixed64: {
            double value;
            // The bytes go into the double as they come, so the host's byte order has to match the
            // stream's.
            return in.Read(&value, 8) == 8 &&
                   m_line.Format_("%s<double %u>%.5f</double>\r\n", m_indent.GetString(), field, value) && Put();
        }
        case eFixed32: {
            float value;
            return in.Read(&value, 4) == 4 &&
                   m_line.Format_("%s<float %u>%.5f</float>\r\n", m_indent.GetString(), field,
                                  static_cast<double>(value)) &&
                   Put();
        }
        case eLengthDelimited:
            return Delimited(in, field);
        default:
            return true;
        }
    }

    // A blob is copied whole here. For a struct only the opening line is written; its fields
    // arrive through later callbacks until the stream reaches the recorded end.
    bool Delimited(Stream& in, unsigned int field)
    {
        uint64 length = 0;
        unsigned int groups = 0;
        if (_CBDecodeInt(in, length, groups) != eDone)
            return false;
        StringA path(m_path);
        if (!path.FormatAppend_("/%u", field))
            return false;
        // Field 7 inside "/3" has the path "/3/7", and the caller's set has to name blobs in that
        // form.
        if (m_blobs.find(path) != m_blobs.end()) {
            if (!m_line.Format_("%s<blob %u>", m_indent.GetString(), field) || !Put())
                return false;
            unsigned char chunk[4096];
            while (length) {
                const unsigned long n = length < sizeof chunk ? static_cast<unsigned long>(length) : sizeof chunk;
                if (in.Read(chunk, n) != n || m_file.Write(chunk, n) != n)
                    return false;
                length -= n;
            }
            return m_line.Format_("</blob>\r\n") && Put();
        }
        const long at = in.Tell();
        // The length is tested against the room above the position before the two are added, so
        // the end stored below cannot overflow.
        if (m_ends.size() >= kMaxDepth || at < 0 || length > static_cast<uint64>(INT64_MAX - at))
            return false;
        m_ends.push_back(at + static_cast<long>(length));
        // push_back reports failure only through this flag. Going on without the new end would
        // leave m_path and m_indent one level ahead of m_ends.
        if (m_ends.is_alloc_failed()) {
            m_ends.set_alloc_failed(false);
            return false;
        }
        m_path = path;
        if (!m_line.Format_("%s<struct %s>\r\n", m_indent.GetString(), m_path.GetString()) || !Put())
            return false;
        m_indent += '\t';
        return true;
    }

    // Flushes line by line, so when bad input stops the dump, the text up to that point has been
    // passed on to the file.
    bool Put()
    {
        const uint32 n = m_line.GetLength();
        return m_file.Write(m_line.GetString(), n) == n && m_file.Flush();
    }

    // The set and the path are held by reference and pointer, so both must outlive the dump.
    const set<StringA>& m_blobs;
    const char16_t* m_outPath;
    BinFile m_file;
    StringA m_indent;
    StringA m_path;
    StringA m_line;
    vector<long> m_ends; // where each open nested struct ends
};

} // namespace struct_decoder_dump

bool StructDecoder::dump(Stream& in, const set<StringA>& blobPaths, const char16_t* outPath)
{
    struct_decoder_dump::PTextDump text(blobPaths, outPath);
    struct_decoder_dump::PWalker walker;
    TDumpFunc callback([&text](Stream& s, unsigned int field, _CBFieldType type, TDumpType kind) {
        return text(s, field, type, kind);
    });
    // Only eDone counts as success. An input that stops within the opening key gives false too,
    // before the output file is opened.
    return callback && walker.dump(in, callback) == eDone;
}

} // namespace pz
