#pragma once
// pz::StructDecoder: reads records of the struct codec's wire format into an owner's object,
// one resumable step at a time. The owner registers its fields (field number -> target) in a
// hook called at the start of every record; unknown fields are passed over. Every var-int, key
// and byte count is read through the bounded _CBDecodeInt, and length-delimited values are copied
// only as their bytes arrive, so a hostile count can neither run the reader on nor make it
// allocate beyond the input it really has.
//
// Built so far: main records (framed by the keys 03 and 04) with fields of the integer types and
// blobs (pz::BinMem).
#include <Platform/IO/MemStream.h>
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Serialization/CBVarInt.h>
#include <Platform/Serialization/DecStat.h>
#include <Platform/Serialization/FieldDecoders.h>
#include <Platform/Serialization/StructEncoder.h>

namespace pz {

// Passes over one value of wire type 0, 1, 2 or 5; refuses the others.
class _CBSkipDecoder : public _CBFieldDecoderBase {
public:
    DecStat decode(Stream& in, _CBFieldType wireType) override;
    void reset()
    {
        m_idle = true;
        m_phase = 0;
        m_groups = 0;
        m_value = 0;
    }

private:
    uint64 m_value = 0; // the var-int being read, then the bytes still to pass over
    unsigned int m_groups = 0;
    int m_phase = 0; // 0 reading a var-int, 1 passing over bytes
    bool m_idle = true;
    _CBFieldType m_type = eVarInt;
};

class StructDecoder : public _CBFieldDecoderBase {
public:
    enum PState : int32 { Start = 0, Fields = 1, Skipping = 2, Finished = 3, Failed = 4 };

    // Only main decoders (records framed by 03 ... 04) are built.
    explicit StructDecoder(bool main);
    ~StructDecoder() override;

    // As a field of another record (nested structs): not built yet, refuses.
    DecStat decode(Stream& in, _CBFieldType wireType) override;
    // One step: eNeedMore when the input ran out inside a record (the partial state is kept),
    // eFailed on malformed input or a refusing hook (and from then on until reset), eDone when a
    // whole record was decoded; the input then stands right after its end key.
    DecStat decode(Stream& in);
    // The next decode starts a new record.
    void reset();
    // True while a record has been started but not finished (also inside its first key).
    bool in_struct() const;
    PState state() const { return m_state; }

    virtual bool begin_struct(bool& skip) = 0;
    virtual bool end_struct() = 0;
    virtual bool map_struct() = 0;
    // The decoded object's address; null here.
    virtual void* get_struct_ref() { return nullptr; }

    // Registers target under field (replacing an earlier registration, whose partial state goes);
    // false without memory.
    template <class T> bool add(uint32 field, T& target)
    {
        _CBFieldDecoderBase* made = new _CBFieldDecoder<T>(target);
        return made && put(field, made);
    }
    // Destroys every registered field decoder.
    void clear_fields();

    template <class T> static shared_ptr<StructDecoder> createPtr(shared_ptr<T> object);

private:
    bool put(uint32 field, _CBFieldDecoderBase* decoder);
    DecStat fail()
    {
        m_state = Failed;
        return eFailed;
    }

    PState m_state = Start;
    map<uint32, _CBFieldDecoderBase*> m_fields;
    bool m_bMain;
    uint64 m_acc = 0;
    unsigned int m_accGroups = 0;
    _CBFieldDecoderBase* m_current = nullptr;
    _CBFieldType m_currentType = eVarInt;
    _CBSkipDecoder m_skipper;
};

// The main decoder over an owner's object held by shared pointer: the hooks call the object's
// begin(bool& skip), map(StructDecoder&) and end().
template <class T> class _CBMainStructDecoderPtr : public StructDecoder {
public:
    explicit _CBMainStructDecoderPtr(shared_ptr<T> object) : StructDecoder(true), m_object(object) {}
    bool begin_struct(bool& skip) override { return m_object->begin(skip); }
    bool end_struct() override { return m_object->end(); }
    bool map_struct() override { return m_object->map(*this); }
    void* get_struct_ref() override { return m_object.get(); }
    shared_ptr<T> get_struct_ptr() const { return m_object; }

private:
    shared_ptr<T> m_object;
};

template <class T> shared_ptr<StructDecoder> StructDecoder::createPtr(shared_ptr<T> object)
{
    if (!object)
        return shared_ptr<StructDecoder>();
    return make_shared<_CBMainStructDecoderPtr<T>>(object);
}

} // namespace pz
