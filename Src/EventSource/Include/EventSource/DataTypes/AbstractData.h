#pragma once
// The base of every record class: the base part, the two-block binary form for all kinds, and
// the hooks a kind implements to write and read its own block.
//
//   record:  base block | kind block        each: count (int64 LE) | 03 | fields | 04
#include <EventSource/DataTypes/BaseData.h>
#include <EventSource/DataTypes/IData.h>

namespace pz {
class StructEncoder;
class StructDecoder;
} // namespace pz

namespace esm {
namespace datatypes {

class AbstractData : public IData {
public:
    ~AbstractData() override;

    EDataType GetType() const override;
    long GetAcquisitionTimestamp() const override;
    long GetRecordedTimestamp() const override;
    void SetRecordedTimestamp(long timestamp) override;
    void Serialize(pz::Stream& out) override;
    void Deserialize(pz::Stream& in, pz::shared_ptr<ISharedDecoder> baseDecoder,
                     pz::shared_ptr<ISharedDecoder> kindDecoder) override;
    pz::shared_ptr<IData> GetPtr() const override;

    // Writes the kind's fields, every one on every call, in field order.
    virtual bool encode(pz::StructEncoder& encoder) = 0;
    // Start of the kind block: true, skip untouched.
    virtual bool begin(bool& skip);
    // Registers (or rebinds) the kind's field decoders to this record's members.
    virtual bool map(pz::StructDecoder& decoder) = 0;
    // After the kind block's end key: recomputes derived values; true.
    virtual bool end();

protected:
    AbstractData(EDataType kind, long acquisitionTimestamp);

    pz::shared_ptr<IBaseData> m_baseData;
};

} // namespace datatypes
} // namespace esm
