#include <Engine/ApiImpl/CompressedString.h>

#include <Platform/IO/StreamBase.h>
#include <Platform/IO/VarInt.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/Utf.h>

namespace qorImpl {

namespace {

// Texts up to this many bytes travel through the stack; longer ones through the heap.
constexpr unsigned kStackBytes = 1024;

} // namespace

bool WriteTaggedInt(pz::Stream& stream, int value) { return pz::WriteVar32(stream, value, false); }

bool ReadTaggedInt(pz::Stream& stream, int& value) { return pz::ReadVar32(stream, value, false); }

bool WriteCompressedString(pz::Stream& stream, const char16_t* units, int length)
{
    // The empty text is the tagged integer 0, one zero byte.
    if (!units || length <= 0 || *units == 0) {
        static const unsigned char kEmpty = 0;
        return stream.Write(&kEmpty, 1) == 1;
    }
    // Three bytes per unit at most (a pair's four bytes come from two units), and the terminator.
    const uint64 room = 3ull * uint64(length) + 1;
    if (room > 0x7FFFFFFF)
        return false;
    char stackBytes[kStackBytes];
    pz::vector<char> heapBytes;
    char* bytes = stackBytes;
    if (room > kStackBytes) {
        heapBytes.resize(room);
        if (heapBytes.size() != room)
            return false;
        bytes = heapBytes.data();
    }
    // An ASCII run narrows unit by unit; the converter takes over at the first other unit (a
    // pair starts there, so none is split).
    int n = 0;
    while (n < length && units[n] != 0 && units[n] < 0x80) {
        bytes[n] = static_cast<char>(units[n]);
        ++n;
    }
    if (n < length && units[n] != 0)
        n += pz::utf16_to_utf8(units + n, length - n, bytes + n, int(room) - n, false);
    return WriteTaggedInt(stream, n) && stream.Write(bytes, static_cast<unsigned long>(n)) == static_cast<unsigned long>(n);
}

bool WriteCompressedString(pz::Stream& stream, const CString& text)
{
    return WriteCompressedString(stream, text.GetData(), text.GetLength());
}

bool ReadCompressedString(pz::Stream& stream, CString& text)
{
    int n = 0;
    if (!ReadTaggedInt(stream, n))
        return false;
    if (n == 0) {
        text.Empty();
        return true;
    }
    char stackBytes[kStackBytes];
    pz::vector<char> heapBytes;
    char* bytes = stackBytes;
    if (unsigned(n) > kStackBytes) {
        // A count beyond what a sized stream still holds is not worth the memory it asks for.
        const long size = stream.GetSize(), at = stream.Tell();
        if (size >= 0 && at >= 0 && long(n) > size - at)
            return false;
        heapBytes.resize(unsigned(n));
        if (heapBytes.size() != unsigned(n))
            return false;
        bytes = heapBytes.data();
    }
    if (stream.Read(bytes, static_cast<unsigned long>(n)) != static_cast<unsigned long>(n))
        return false;
    // n bytes make n units at most. The room is had first, so that a refusal leaves the text;
    // then the bytes convert straight into it.
    if (!text.SetMaxSize(unsigned(n)))
        return false;
    pz::utf8_to_utf16(bytes, n, text.GetPtr(), n + 1, true);
    return true;
}

} // namespace qorImpl
