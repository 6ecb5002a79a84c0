#pragma once
// The least sensor record for tests of data sources: a record of any kind number (also ones no
// record class has), only as much of a record as a source looks at.
#include <EventSource/DataTypes/IData.h>

namespace qortest {

template <class TBase> class LeastRecordOf : public TBase {
public:
    LeastRecordOf(int kind, long timestamp) : m_kind(kind), m_timestamp(timestamp) {}
    esm::datatypes::EDataType GetType() const override { return static_cast<esm::datatypes::EDataType>(m_kind); }
    long GetAcquisitionTimestamp() const override { return m_timestamp; }
    long GetRecordedTimestamp() const override { return 0; }
    void SetRecordedTimestamp(long) override {}
    void Serialize(pz::Stream&) override {}
    void Deserialize(pz::Stream&, pz::shared_ptr<esm::datatypes::ISharedDecoder>,
                     pz::shared_ptr<esm::datatypes::ISharedDecoder>) override
    {
    }
    pz::shared_ptr<esm::datatypes::IData> GetPtr() const override { return this->weak_from_this().lock(); }

private:
    int m_kind;
    long m_timestamp;
};

using LeastRecord = LeastRecordOf<esm::datatypes::IData>;

inline pz::shared_ptr<esm::datatypes::IData> MakeRecord(int kind, long timestamp = 1)
{
    return pz::shared_ptr<esm::datatypes::IData>(pz::make_shared<LeastRecord>(kind, timestamp));
}

} // namespace qortest
