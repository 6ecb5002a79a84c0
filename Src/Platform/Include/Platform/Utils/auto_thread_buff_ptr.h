#pragma once
// Scratch memory for hot paths: half or all of the calling thread's working buffer when that is
// large enough and free, otherwise a block of its own from the platform heap.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Utils/Platform.h>

namespace pz {

template <class T> class auto_thread_buff_ptr {
public:
    // Room for bytes bytes; get() is null only when neither the buffer nor the heap could give it.
    explicit auto_thread_buff_ptr(unsigned long bytes)
    {
        void* p = nullptr;
        if (Platform::PThreadWorkBuffPtr::WorkBuffPtrSize(true) >= bytes)
            m_Guard = Platform::PThreadWorkBuffPtr(p, true);
        else if (Platform::PThreadWorkBuffPtr::WorkBuffPtrSize(false) >= bytes)
            m_Guard = Platform::PThreadWorkBuffPtr(p, false);
        if (!p) {
            if (Platform::PPlatformData* data = Platform::GetPlatformDataPtr())
                p = data->m_pMemMgr->Malloc(bytes);
            m_bOwned = p != nullptr;
        }
        m_pData = static_cast<T*>(p);
    }
    ~auto_thread_buff_ptr()
    {
        if (m_bOwned)
            HeapFree(m_pData);
    }
    auto_thread_buff_ptr(const auto_thread_buff_ptr&) = delete;
    auto_thread_buff_ptr& operator=(const auto_thread_buff_ptr&) = delete;

    T* get() const { return m_pData; }
    T& operator[](unsigned long i) const { return m_pData[i]; }
    // Whether the memory is the thread's working buffer (false: a heap block).
    bool IsBorrowed() const { return m_Guard.GetMask() != 0; }

private:
    T* m_pData = nullptr;
    Platform::PThreadWorkBuffPtr m_Guard;
    bool m_bOwned = false;
};

} // namespace pz
