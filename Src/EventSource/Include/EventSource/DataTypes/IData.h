#pragma once
// The interface of every sensor record: its kind, its two timestamps (signed 64-bit milliseconds
// since 1970-01-01 UTC), its two-block binary form and the shared pointers to itself. A record is
// held by pz::shared_ptr and keeps a weak reference to itself, filled by its first owner.
#include <EventSource/DataTypes/DataType.h>
#include <Platform/STL/shared_ptr.h>

namespace pz {
class Stream;
}

namespace esm {
namespace datatypes {

class ISharedDecoder;

class IData : public pz::enable_shared_from_this<IData> {
public:
    virtual ~IData();
    virtual EDataType GetType() const = 0;
    virtual long GetAcquisitionTimestamp() const = 0;
    // 0 until the recording writer stamps the record.
    virtual long GetRecordedTimestamp() const = 0;
    virtual void SetRecordedTimestamp(long timestamp) = 0;
    // Appends the base block and the kind block at out's position; reports nothing.
    virtual void Serialize(pz::Stream& out) = 0;
    // Reads both blocks from in's position, the base block through baseDecoder into the base part
    // and the kind block through kindDecoder into the record; reports nothing.
    virtual void Deserialize(pz::Stream& in, pz::shared_ptr<ISharedDecoder> baseDecoder,
                             pz::shared_ptr<ISharedDecoder> kindDecoder) = 0;
    // Shares ownership with the record's owners; empty when no shared pointer owns it (never
    // owned, or ownership has ended).
    virtual pz::shared_ptr<IData> GetPtr() const = 0;

    // The record as its interface T when GetType() is T's kind and the record really is a T;
    // otherwise empty. The kind follows the decoded base block, so both tests are needed.
    template <class T> pz::shared_ptr<T> CastPtr() const
    {
        if (GetType() != T::kDataType)
            return pz::shared_ptr<T>();
        pz::shared_ptr<IData> self = GetPtr();
        T* typed = dynamic_cast<T*>(self.get());
        if (!typed)
            return pz::shared_ptr<T>();
        return pz::shared_ptr<T>(self, typed);
    }
};

} // namespace datatypes
} // namespace esm
