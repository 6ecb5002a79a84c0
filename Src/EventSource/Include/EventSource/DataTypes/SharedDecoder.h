#pragma once
// The reusable decoder of one record class: one struct decoder over a holder whose target is
// rebound before each block. The record's map rebinds the field table in place, so a warm decoder
// serves any number of records of its class, one after the other.
#include <EventSource/DataTypes/ISharedDecoder.h>
#include <Platform/Serialization/StructDecoder.h>

namespace esm {
namespace datatypes {

// The record (or base part) the next decode fills; null until bound.
template <class T> class CustomDecoder : public pzAlloc {
public:
    T* m_target = nullptr;
};

} // namespace datatypes
} // namespace esm

namespace pz {

// The main decoder over a holder: its hooks reach whatever record the holder is bound to now.
template <class T> class _CBMainStructDecoderRef<esm::datatypes::CustomDecoder<T>> : public StructDecoder {
public:
    explicit _CBMainStructDecoderRef(esm::datatypes::CustomDecoder<T>& holder) : StructDecoder(true), m_pHolder(&holder)
    {
    }
    bool begin_struct(bool& skip) override { return m_pHolder->m_target->begin(skip); }
    bool map_struct() override { return m_pHolder->m_target->map(*this); }
    bool end_struct() override { return m_pHolder->m_target->end(); }
    void* get_struct_ref() override { return m_pHolder; }

private:
    esm::datatypes::CustomDecoder<T>* m_pHolder;
};

} // namespace pz

namespace esm {
namespace datatypes {

template <class T> class SharedDecoder : public ISharedDecoder {
public:
    // Owns both, neither null: Create makes them.
    SharedDecoder(CustomDecoder<T>* holder, pz::StructDecoder* decoder) : m_holder(holder), m_decoder(decoder) {}
    ~SharedDecoder() override
    {
        delete m_decoder;
        delete m_holder;
    }
    SharedDecoder(const SharedDecoder&) = delete;
    SharedDecoder& operator=(const SharedDecoder&) = delete;

    // The holder and its group-mode struct decoder; empty when either cannot be had.
    static pz::shared_ptr<ISharedDecoder> Create()
    {
        CustomDecoder<T>* holder = new CustomDecoder<T>();
        if (!holder)
            return pz::shared_ptr<ISharedDecoder>();
        pz::StructDecoder* decoder = pz::StructDecoder::create(*holder);
        if (!decoder) {
            delete holder;
            return pz::shared_ptr<ISharedDecoder>();
        }
        pz::shared_ptr<ISharedDecoder> made = pz::make_shared<SharedDecoder<T>>(holder, decoder);
        if (!made) {
            delete decoder;
            delete holder;
        }
        return made;
    }

    // target is the whole record of class T (the base part for BaseData), as its Deserialize gives it.
    void SetTarget(void* target) override { m_holder->m_target = static_cast<T*>(target); }
    pz::DecStat Decode_all(pz::Stream& in) override
    {
        if (!m_holder->m_target)
            return pz::eFailed;
        // A block that failed or was cut short would leave the decoder inside it, bound to the
        // fields of the record it was reading: the next block starts afresh.
        if (m_decoder->state() == pz::StructDecoder::Failed || m_decoder->in_struct())
            m_decoder->reset();
        return m_decoder->decode_all(in);
    }

    T* GetTarget() const { return m_holder->m_target; }

private:
    CustomDecoder<T>* m_holder;
    pz::StructDecoder* m_decoder;
};

} // namespace datatypes
} // namespace esm
