#pragma once
// pz::YajlGen: the JSON writer, a thin owner of one yajl generator that hands each piece of text
// to a writer function (usually a stream's Write) as it is produced. map() and array() return
// scope objects over the same generator that close their object or array once, when destroyed.
// pz::VariantToJson writes a vtMap tree through it.
#include <Platform/STL/stl_bind.h>
#include <Platform/Utils/VariantType.h>

struct yajl_gen_t;

namespace pz {

class Stream;

class YajlGen {
public:
    // Takes a piece of text and returns the bytes it took.
    using TWriter = function<unsigned long, const void*, unsigned long>;
    enum ERole : uint32 { eNone = 0, eOwner = 1, eObject = 2, eArray = 3 };

    YajlGen() = default;
    YajlGen(yajl_gen_t* handle, unsigned int role, const TWriter& writer);
    // Takes the handle and the role (the source's becomes 0); the writer stays behind.
    YajlGen(YajlGen&& other) noexcept;
    // Both give up this object's role, then take the source's handle, writer and role; the
    // source keeps handle and writer with role 0.
    YajlGen& operator=(YajlGen&& other);
    YajlGen& operator=(const YajlGen& other);
    ~YajlGen();

    // A new generator (after Destroy) whose text goes to writer; pretty indents two spaces per
    // level. Strings are checked for valid UTF-8. The output is bound to this object, which must
    // stay where it is while anything is written. False on lack of memory (role 0).
    bool Create(TWriter writer, bool pretty);
    bool Create(Stream& stream, bool pretty);

    // Opens an object or array; its scope object, or an empty one when the generator refused.
    YajlGen map();
    YajlGen array();

    // Each write: true when the generator took it; nothing is written otherwise (a key where a
    // value is due, invalid UTF-8, NaN or infinity, a complete document, no generator).
    // Keys and string values are the same calls: the generator's position tells which.
    bool string(const char* text, unsigned int length);
    bool set(const char* text);
    bool set(const wchar* text);
    bool integer(long value);
    // Doubles as yajl writes them ("%.20g", a ".0" added to plain digits).
    bool set(double value);
    bool boolean(bool value);
    bool null();

    // Acts on the role (frees the generator, or closes the object or array) and leaves role 0.
    void Destroy();
    // As Destroy; for a scope, whether the generator took the closing.
    bool Close();

    // Whether the writer took fewer bytes than it was given since Create.
    bool HasShortWrite() const { return m_bShortWrite; }
    uint32 GetRole() const { return m_nRole; }
    yajl_gen_t* GetHandle() const { return m_hGen; }

private:
    static void Output(void* context, const char* text, std::size_t length);
    void Take(const YajlGen& other);

    yajl_gen_t* m_hGen = nullptr;
    // Mutable: assignment from a const source still takes its role.
    mutable uint32 m_nRole = eNone;
    TWriter m_Writer;
    bool m_bShortWrite = false;
};

class VariantToJson {
public:
    // Writes root, a vtMap, as one JSON object. False, with nothing written, when root is not a
    // map or no generator can be had; false too when an entry could not be written (a kind
    // without a JSON form, a string the generator refused, a short write): the text written is
    // then not the whole tree.
    static bool Parse(const Variant& root, Stream& out, bool pretty);
};

} // namespace pz
