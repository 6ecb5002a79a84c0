#pragma once
// The base part of a sensor record: its kind and its two timestamps, with the base block of the
// binary form. Owned by its record alone.
//
//   base block:  count (int64 LE) | 03 | 08 kind (zig-zag in 8 bits) | 10 acquisition | 18 recorded | 04
#include <EventSource/DataTypes/DataType.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/DString.h>

namespace pz {
class Stream;
class StructDecoder;
class StructEncoder;
} // namespace pz

namespace esm {
namespace datatypes {

class ISharedDecoder;

class IBaseData : public pzAlloc {
public:
    virtual ~IBaseData();
    virtual EDataType GetType() const = 0;
    virtual long GetAcquisitionTimestamp() const = 0;
    virtual long GetRecordedTimestamp() const = 0;
    virtual void SetRecordedTimestamp(long timestamp) = 0;
    // Appends the base block at out's position.
    virtual void Serialize(pz::Stream& out) = 0;
    // Reads the base block at in's position through decoder (bound to this part first).
    virtual void Deserialize(pz::Stream& in, pz::shared_ptr<ISharedDecoder> decoder) = 0;
    // "[<description>] timestamp=<acquisition>".
    virtual pz::StringA ToString() const = 0;
};

class BaseData : public IBaseData {
public:
    explicit BaseData(EDataType kind) : m_type(kind) {}
    BaseData(EDataType kind, long acquisitionTimestamp) : m_type(kind), m_acquisitionTimestamp(acquisitionTimestamp) {}

    // One allocation with its control block; empty when it cannot be had.
    static pz::shared_ptr<BaseData> CreatePtr(EDataType kind, long acquisitionTimestamp);

    EDataType GetType() const override { return m_type; }
    long GetAcquisitionTimestamp() const override { return m_acquisitionTimestamp; }
    long GetRecordedTimestamp() const override { return m_recordedTimestamp; }
    void SetRecordedTimestamp(long timestamp) override { m_recordedTimestamp = timestamp; }
    // For producers that assign the time after construction.
    void SetAcquisitionTimestamp(long timestamp) { m_acquisitionTimestamp = timestamp; }
    void Serialize(pz::Stream& out) override;
    void Deserialize(pz::Stream& in, pz::shared_ptr<ISharedDecoder> decoder) override;
    pz::StringA ToString() const override;

    // The base block's fields, for a caller putting the block together.
    void encode(pz::StructEncoder& encoder) const;
    // The struct decoder's hooks for the base block.
    bool begin(bool&) { return true; }
    bool map(pz::StructDecoder& decoder);
    bool end() { return true; }

    // The kinds only: the timestamps take no part.
    bool operator==(const BaseData& other) const { return m_type == other.m_type; }
    bool operator!=(const BaseData& other) const { return !(*this == other); }

private:
    EDataType m_type;
    long m_acquisitionTimestamp = 0;
    long m_recordedTimestamp = 0;
};

} // namespace datatypes
} // namespace esm
