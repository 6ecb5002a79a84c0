#pragma once
// Elements of a scene object's data list for the tests: bytes in a memory stream, and an element
// of a format over them (its data buffer takes the bytes over).
#include <API/MapSceneObject.h>
#include <Engine/ApiImpl/DataBufferImpl.h>

#include <Platform/IO/MemStream.h>

#include <cstddef>
#include <string>

namespace qortest {
namespace scene_data {

inline pz::BinMem Bytes(const void* data, std::size_t size)
{
    pz::BinMem bytes;
    bytes.Write(data, static_cast<unsigned long>(size));
    return bytes;
}
inline pz::BinMem Bytes(const std::string& text) { return Bytes(text.data(), text.size()); }

inline qor::SceneObjectData Element(int format, pz::BinMem bytes)
{
    qor::SceneObjectData e;
    e.data = qorImpl::CDataBuffer::ProduceFrom(bytes);
    e.format = static_cast<qor::ESceneObjectFileFormat>(format);
    return e;
}

} // namespace scene_data
} // namespace qortest
