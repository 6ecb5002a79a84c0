#pragma once
// Objects that write themselves to a stream and read themselves back in the same layout.
namespace pz {

class Stream;

class IStreamSerializable {
public:
    virtual ~IStreamSerializable() = default;
    // False when the stream ends or a read fails; what was read so far stays in the object.
    virtual bool LoadFrom(Stream& stream) = 0;
    // False as soon as a write fails.
    virtual bool SaveTo(Stream& stream) const = 0;
};

} // namespace pz
