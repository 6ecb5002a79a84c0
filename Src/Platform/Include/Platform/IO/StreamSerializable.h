#pragma once
// An object that writes itself to a stream and reads itself back; both report success.
namespace pz {

class Stream;

class IStreamSerializable {
public:
    virtual ~IStreamSerializable() = default;
    // False when a read fails; the object is then left as it was.
    virtual bool LoadFrom(Stream& in) = 0;
    // False at the first failed write.
    virtual bool SaveTo(Stream& out) const = 0;
};

} // namespace pz
