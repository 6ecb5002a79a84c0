#pragma once
// Seam: stands for the foundation's narrow string classes until they are built, with only what the
// platform layer uses: an owning heap string (StringA) and a fixed-capacity text (TextA<N>) over
// one base (StringABase). Heap strings allocate from the platform heap.
#include <Platform/Alloc/MemMgr.h>
#include <cstdarg>

namespace pz {

class StringABase {
public:
    StringABase(const StringABase&) = delete;
    StringABase& operator=(const StringABase&) = delete;

    const char* GetString() const { return m_pStr; }
    operator const char*() const { return m_pStr; }
    char* GetBuffer() { return m_pStr; }
    uint32 GetLength() const { return m_nLength; }
    bool IsEmpty() const { return m_nLength == 0; }

    // Copies at most maxLength characters; a fixed text cuts at its capacity and answers false.
    bool SetString(const char* text, uint32 maxLength = 0xFFFFFFFFu);
    // The UTF-8 form of at most maxUnits UTF-16 units (cut at a whole character when it must).
    bool SetString(const wchar* text, uint32 maxUnits = 0xFFFFFFFFu);
    bool Append(const char* text, uint32 length);
    // printf-style formatting with the C library; a fixed text truncates and answers false.
    bool Format_(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool DynFormatEx(const char* format, va_list args);
    // Index of the last c at or before start, or -1.
    int ReverseFind(char c, uint32 start = 0xFFFFFFFFu) const;
    void Empty() { SetLength(0); }

protected:
    StringABase(char* buffer, uint32 capacity) : m_pStr(buffer), m_nCapacity(capacity) {}
    ~StringABase() = default;
    // Room for capacity characters, terminator included; false when it cannot be had.
    virtual bool Reserve(uint32 capacity) = 0;
    void SetLength(uint32 length)
    {
        m_nLength = length;
        // The shared empty text is read-only and already terminated.
        if (m_pStr[length])
            m_pStr[length] = 0;
    }

    char* m_pStr;
    uint32 m_nLength = 0;
    uint32 m_nCapacity; // characters, terminator included
};

class StringA : public StringABase {
public:
    StringA() : StringABase(const_cast<char*>(s_Empty), 1) {}
    explicit StringA(const char* text) : StringA() { SetString(text); }
    explicit StringA(const wchar* text) : StringA() { SetString(text); }
    StringA(StringA&& other) noexcept;
    StringA& operator=(StringA&& other) noexcept;
    virtual ~StringA();

protected:
    bool Reserve(uint32 capacity) override;

private:
    static const char s_Empty[1];
};

template <uint32 N> class TextA : public StringABase {
public:
    TextA() : StringABase(m_Buff, N) { m_Buff[0] = 0; }
    explicit TextA(const char* text) : TextA() { SetString(text); }
    TextA(const TextA& other) : TextA() { SetString(other.GetString()); }
    TextA& operator=(const TextA& other)
    {
        SetString(other.GetString());
        return *this;
    }
    virtual ~TextA() = default;

protected:
    bool Reserve(uint32 capacity) override { return capacity <= N; }

private:
    char m_Buff[N];
};

} // namespace pz
