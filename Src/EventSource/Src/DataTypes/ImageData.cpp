/*
 * Wraps raw memory in shared buffer objects and pairs such a buffer with image metadata. The
 * Produce functions build a SystemBuffer, whose type and owned flag decide together whether the
 * memory is returned to the heap on release or destruction.
 */
#include <EventSource/DataTypes/ImageData.h>

namespace esm {
namespace datatypes {

ISystemBuffer::~ISystemBuffer() = default;

pz::shared_ptr<ISystemBuffer> ISystemBuffer::Produce()
{
    return pz::make_shared<SystemBuffer>();
}

pz::shared_ptr<ISystemBuffer> ISystemBuffer::Produce(EDirectBufferType type, const void* data, unsigned long size,
                                                     bool owned)
{
    return pz::make_shared<SystemBuffer>(type, data, size, owned);
}

// A failed allocation yields an empty buffer object rather than a null pointer. On success the new
// buffer owns the bytes; they are freed here only if no buffer object came back to take them.
pz::shared_ptr<ISystemBuffer> ISystemBuffer::Produce(unsigned long size)
{
    void* bytes = pzAlloc::operator new(size);
    if (!bytes)
        return Produce();
    pz::shared_ptr<ISystemBuffer> buffer = Produce(DBT_ProcessMemory, bytes, size, true);
    if (!buffer)
        pz::HeapFree(bytes);
    return buffer;
}

SystemBuffer::SystemBuffer(EDirectBufferType type, const void* data, unsigned long size, bool owned)
{
    // SetBuffer begins with Release, which reads m_data, so that member needs its initial value
    // from its declaration.
    SetBuffer(type, data, size, owned);
}

SystemBuffer::~SystemBuffer()
{
    if (m_data && m_owned && m_type == DBT_ProcessMemory)
        pz::HeapFree(const_cast<void*>(m_data));
}

TBufferView SystemBuffer::GetBuffer() const
{
    if (m_data && m_type == DBT_ProcessMemory)
        return TBufferView(m_data, m_size);
    return TBufferView(nullptr, 0);
}

void SystemBuffer::SetBuffer(EDirectBufferType type, const void* data, unsigned long size, bool owned)
{
    // Must come before the assignments below, because Release decides by the old type and owned
    // flag. An owned pointer must not be passed in again: it is freed here before it would be
    // stored.
    Release();
    if (!data)
        return;
    m_type = type;
    m_size = size;
    m_owned = owned;
    // Only process memory is pointed at; a borrowed pointer that Release kept stays, and is never
    // freed, since only type 1 frees and a new type-1 pointer replaces it.
    if (type == DBT_ProcessMemory)
        m_data = data;
}

void SystemBuffer::Release()
{
    // Borrowed memory belongs to the caller, so nothing is freed and the pointer is left in place.
    if (!m_data || !m_owned)
        return;
    if (m_type == DBT_ProcessMemory)
        pz::HeapFree(const_cast<void*>(m_data));
    m_data = nullptr;
}

IImageData::~IImageData() = default;

pz::shared_ptr<IImageData> IImageData::Produce(const Metadata& metadata, pz::shared_ptr<ISystemBuffer> buffer)
{
    return pz::make_shared<ImageData>(metadata, buffer);
}

ImageData::ImageData(const Metadata& metadata, pz::shared_ptr<ISystemBuffer> buffer)
    : m_buffer(buffer), m_metadata(metadata)
{
}

ImageData::~ImageData() = default;

TBufferView ImageData::GetBuffer(EPixelFormat) const
{
    return TBufferView(nullptr, 7);
}

} // namespace datatypes
} // namespace esm
