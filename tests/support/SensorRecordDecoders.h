#pragma once
// A reusable decoder of one sensor record class (or of the base part) for tests, fuzz targets and
// benchmarks, standing in for the record factory's shared decoders: one struct decoder over a
// holder whose target is rebound before each block, so one pair serves any number of records.
#include <EventSource/DataTypes/BaseData.h>
#include <EventSource/DataTypes/ISharedDecoder.h>
#include <Platform/Serialization/StructDecoder.h>

namespace qortest {

template <class T> class RecordDecoder : public esm::datatypes::ISharedDecoder {
public:
    RecordDecoder() : m_decoder(pz::StructDecoder::create(m_holder)) {}
    ~RecordDecoder() override { delete m_decoder; }
    RecordDecoder(const RecordDecoder&) = delete;
    RecordDecoder& operator=(const RecordDecoder&) = delete;

    void SetTarget(void* target) override { m_holder.m_target = static_cast<T*>(target); }
    pz::DecStat Decode_all(pz::Stream& in) override
    {
        if (!m_decoder || !m_holder.m_target)
            return pz::eFailed;
        // A block that stopped or was cut short leaves the decoder inside it; every block is
        // whole in memory, so the next one starts afresh.
        if (m_decoder->state() == pz::StructDecoder::Failed || m_decoder->in_struct())
            m_decoder->reset();
        return m_decoder->decode_all(in);
    }

private:
    struct THolder {
        bool begin(bool& skip) { return m_target->begin(skip); }
        bool map(pz::StructDecoder& decoder) { return m_target->map(decoder); }
        bool end() { return m_target->end(); }
        T* m_target = nullptr;
    };
    THolder m_holder;
    pz::StructDecoder* m_decoder;
};

// The base-part decoder and the kind decoder of records of class T.
template <class T> struct RecordDecoders {
    pz::shared_ptr<esm::datatypes::ISharedDecoder> base = pz::make_shared<RecordDecoder<esm::datatypes::BaseData>>();
    pz::shared_ptr<esm::datatypes::ISharedDecoder> kind = pz::make_shared<RecordDecoder<T>>();
};

} // namespace qortest
