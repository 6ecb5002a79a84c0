#include <Platform/JSON/YajlGen.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/JSON/YajlParser.h>
#include <Platform/Utils/System.h>
#include "YajlRecovery.h"
#include <cstring>
#include <yajl/yajl_gen.h>

namespace pz {

YajlGen::YajlGen(yajl_gen_t* handle, unsigned int role, const TWriter& writer)
    : m_hGen(handle), m_nRole(role), m_Writer(writer)
{
}

YajlGen::YajlGen(YajlGen&& other) noexcept : m_hGen(other.m_hGen), m_nRole(other.m_nRole)
{
    other.m_nRole = eNone;
}

YajlGen& YajlGen::operator=(YajlGen&& other)
{
    Take(other);
    return *this;
}

YajlGen& YajlGen::operator=(const YajlGen& other)
{
    Take(other);
    return *this;
}

void YajlGen::Take(const YajlGen& other)
{
    if (this == &other)
        return;
    Destroy();
    m_hGen = other.m_hGen;
    m_Writer = other.m_Writer;
    m_nRole = other.m_nRole;
    other.m_nRole = eNone;
}

YajlGen::~YajlGen() { Destroy(); }

void YajlGen::Destroy() { Close(); }

bool YajlGen::Close()
{
    const uint32 role = m_nRole;
    m_nRole = eNone;
    if (!m_hGen)
        return role == eNone;
    switch (role) {
    case eOwner:
        yajl_gen_free(m_hGen);
        // The generator is gone: a later write must not reach it.
        m_hGen = nullptr;
        return true;
    case eObject:
        return yajl_gen_map_close(m_hGen) == yajl_gen_status_ok;
    case eArray:
        return yajl_gen_array_close(m_hGen) == yajl_gen_status_ok;
    default:
        return true;
    }
}

void YajlGen::Output(void* context, const char* text, std::size_t length)
{
    YajlGen* self = static_cast<YajlGen*>(context);
    if (self->m_Writer(text, static_cast<unsigned long>(length)) != length)
        self->m_bShortWrite = true;
}

bool YajlGen::Create(TWriter writer, bool pretty)
{
    Destroy();
    m_bShortWrite = false;
    if (!writer)
        return false;
    // yajl makes the generator and its output buffer without testing either block: a refusal
    // jumps back here, the half-made generator freed. Writes allocate nothing (the print
    // callback replaces that buffer), so this is the only call that needs the guard.
    yajl_alloc_funcs hooks = {&YajlParser::yajl_malloc, &YajlParser::yajl_realloc, &YajlParser::yajl_free, nullptr};
    yajl_gen gen = nullptr;
    bool made = false;
    if (!yajl_recovery::YajlGuarded(nullptr, true, made, [&] { return (gen = yajl_gen_alloc(&hooks)) != nullptr; }) ||
        !made)
        return false;
    m_hGen = gen;
    m_nRole = eOwner;
    bool configured = true;
    if (pretty)
        configured = yajl_gen_config(gen, yajl_gen_beautify, 1) && yajl_gen_config(gen, yajl_gen_indent_string, "  ");
    configured = configured && yajl_gen_config(gen, yajl_gen_validate_utf8, 1) &&
                 yajl_gen_config(gen, yajl_gen_print_callback, &YajlGen::Output, static_cast<void*>(this));
    if (!configured) {
        Destroy();
        return false;
    }
    m_Writer = writer;
    return true;
}

bool YajlGen::Create(Stream& stream, bool pretty)
{
    using TWrite = unsigned long (Stream::*)(const void*, unsigned long);
    return Create(make_binder(stream, static_cast<TWrite>(&Stream::Write)), pretty);
}

YajlGen YajlGen::map()
{
    if (!m_hGen || yajl_gen_map_open(m_hGen) != yajl_gen_status_ok)
        return YajlGen();
    return YajlGen(m_hGen, eObject, m_Writer);
}

YajlGen YajlGen::array()
{
    if (!m_hGen || yajl_gen_array_open(m_hGen) != yajl_gen_status_ok)
        return YajlGen();
    return YajlGen(m_hGen, eArray, m_Writer);
}

bool YajlGen::string(const char* text, unsigned int length)
{
    return m_hGen && (text || !length) &&
           yajl_gen_string(m_hGen, reinterpret_cast<const unsigned char*>(text ? text : ""), length) == yajl_gen_status_ok;
}

bool YajlGen::set(const char* text) { return text && string(text, static_cast<unsigned int>(std::strlen(text))); }

bool YajlGen::set(const wchar* text)
{
    StringA utf8;
    if (!text || !utf8.SetString(text))
        return false;
    return string(utf8.GetString(), utf8.GetLength());
}

bool YajlGen::integer(long value) { return m_hGen && yajl_gen_integer(m_hGen, value) == yajl_gen_status_ok; }

bool YajlGen::set(double value) { return m_hGen && yajl_gen_double(m_hGen, value) == yajl_gen_status_ok; }

bool YajlGen::boolean(bool value) { return m_hGen && yajl_gen_bool(m_hGen, value) == yajl_gen_status_ok; }

bool YajlGen::null() { return m_hGen && yajl_gen_null(m_hGen) == yajl_gen_status_ok; }

namespace variant_json_writer {

const char* const kSource = "Src/Platform/Src/JSON/YajlGen";

// A kind without a JSON form stops only the writer that met it; the whole write then fails. A
// write the generator or the writer refused stops everything: the generator's position could
// no longer be trusted (a refused value would turn the next key into a value).
struct PWriteState {
    YajlGen& owner;
    bool incomplete;
};

bool Took(PWriteState& state, bool written) { return written && !state.owner.HasShortWrite(); }

bool WriteMap(PWriteState& state, const Variant::TMap& map);

// Writes a scalar; *supported is false (nothing written) for a kind without a scalar form.
bool WriteScalar(PWriteState& state, const Variant& value, bool* supported)
{
    YajlGen& gen = state.owner;
    *supported = true;
    switch (value.GetType()) {
    case Variant::vtInt:
        return Took(state, gen.integer(value.get<long>()));
    case Variant::vtDouble:
        return Took(state, gen.set(value.get<double>()));
    case Variant::vtBool:
        return Took(state, gen.boolean(value.get<bool>()));
    case Variant::vtString: {
        const StringA& text = *value.GetStr();
        return Took(state, gen.string(text.GetString(), text.GetLength()));
    }
    case Variant::vtPointer:
        // A null pointer is what JSON null became; another pointer has no JSON form.
        if (value.get<unsigned long>() == 0)
            return Took(state, gen.null());
        break;
    default:
        break;
    }
    *supported = false;
    return true;
}

// An object (or array) holding what the writer puts in; false on a refused write.
template <class F> bool WriteScope(PWriteState& state, bool object, F&& content)
{
    YajlGen scope = object ? state.owner.map() : state.owner.array();
    if (!scope.GetHandle() || state.owner.HasShortWrite())
        return false;
    if (!content())
        return false;
    return Took(state, scope.Close());
}

bool WriteList(PWriteState& state, const Variant::TList& list)
{
    for (const Variant& item : list) {
        bool supported;
        if (!WriteScalar(state, item, &supported))
            return false;
        if (supported)
            continue;
        if (const Variant::TMap* map = item.GetMap()) {
            if (!WriteScope(state, true, [&] { return WriteMap(state, *map); }))
                return false;
            continue;
        }
        System::Assert(false, "false", "pz::VariantToJson::WriteList", kSource, __LINE__);
        state.incomplete = true;
        return true;
    }
    return true;
}

bool WriteMap(PWriteState& state, const Variant::TMap& map)
{
    for (const auto& entry : map) {
        const Variant& value = entry.second;
        const Variant::TType type = value.GetType();
        const bool container = type == Variant::vtList || type == Variant::vtMap;
        const bool scalar = type == Variant::vtInt || type == Variant::vtDouble || type == Variant::vtBool ||
                            type == Variant::vtString || (type == Variant::vtPointer && value.get<unsigned long>() == 0);
        if (!container && !scalar) {
            System::Assert(false, "false", "pz::VariantToJson::WriteMap", kSource, __LINE__);
            state.incomplete = true;
            return true;
        }
        // The empty key too: it is an ordinary key, and an object needs a key before each value.
        if (!Took(state, state.owner.string(entry.first.GetString(), entry.first.GetLength())))
            return false;
        bool written, supported;
        if (scalar)
            written = WriteScalar(state, value, &supported);
        else if (type == Variant::vtList)
            written = WriteScope(state, false, [&] { return WriteList(state, *value.GetList()); });
        else
            written = WriteScope(state, true, [&] { return WriteMap(state, *value.GetMap()); });
        if (!written)
            return false;
    }
    return true;
}

} // namespace variant_json_writer

bool VariantToJson::Parse(const Variant& root, Stream& out, bool pretty)
{
    using namespace variant_json_writer;
    const Variant::TMap* map = root.GetMap();
    if (!map)
        return false;
    YajlGen owner;
    if (!owner.Create(out, pretty))
        return false;
    PWriteState state{owner, false};
    const bool written = WriteScope(state, true, [&] { return WriteMap(state, *map); });
    owner.Destroy();
    return written && !state.incomplete;
}

} // namespace pz
