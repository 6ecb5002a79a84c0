#pragma once
// The implementation shared by the records whose kind block is nothing but N doubles under the
// field numbers 1 to N: the values are kept in field order, written and read as such.
//
//   kind block:  03 | 09 value 1 | 11 value 2 | ... | 04
#include <EventSource/DataTypes/AbstractData.h>

namespace esm {
namespace datatypes {

template <class I, unsigned N> class DoublesRecord : public I {
public:
    bool encode(pz::StructEncoder& encoder) override;
    bool map(pz::StructDecoder& decoder) override;

protected:
    // The values in field order; missing ones are 0.
    template <class... V>
    DoublesRecord(EDataType kind, long acquisitionTimestamp, V... values)
        : I(kind, acquisitionTimestamp), m_values{values...}
    {
    }

    double m_values[N];
};

} // namespace datatypes
} // namespace esm
