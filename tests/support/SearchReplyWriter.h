#pragma once
// Replies of the online search and contour services, written with the struct codec's encoder:
//
//   reply:    03 | 1: error | 2: hint | 4: item ... | 5: contour | 04
//   contour:  1: part sizes (packed) | 2: x | 3: y (packed zig-zag changes to the point before)
//
// Fields go out in the order they are written, so a test can send any field, in any form, any
// number of times. An item's fields are written through the encoder itself: an int is a zig-zag
// var-int, an unsigned a plain one, a pz::StringA a text, a pointer range a packed run.
#include <Platform/IO/MemStream.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Serialization/StructEncoder.h>
#include <Platform/Strings/DString.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qortest {

class SearchReplyWriter {
public:
    using TFields = std::function<void(pz::StructEncoder&)>;

    SearchReplyWriter() : m_out(pz::make_shared<pz::BinMem>(0)), m_encoder(m_out) { Check(m_encoder.begin()); }

    // A field of the reply itself.
    template <class T> SearchReplyWriter& Field(uint32_t field, const T& value)
    {
        Check(m_encoder.encode(field, value));
        return *this;
    }
    SearchReplyWriter& Error(uint32_t error) { return Field(1, error); }
    SearchReplyWriter& Hint(uint32_t hint) { return Field(2, hint); }
    // A nested record of the reply (an item under 4, a contour under 5) with the fields write puts.
    SearchReplyWriter& Nested(uint32_t field, const TFields& write)
    {
        pz::StructEncoder child{pz::shared_ptr<pz::Stream>()};
        child.m_parent = &m_encoder;
        child.m_field = field;
        Check(child.begin());
        write(child);
        Check(child.end());
        return *this;
    }
    SearchReplyWriter& Item(const TFields& write) { return Nested(4, write); }
    // A contour record: part sizes, then the first point and the changes to the point before.
    SearchReplyWriter& Contour(const std::vector<uint32_t>& parts, const std::vector<int32_t>& x,
                               const std::vector<int32_t>& y)
    {
        return Nested(5, [&](pz::StructEncoder& e) {
            Packed(e, 1, parts);
            Packed(e, 2, x);
            Packed(e, 3, y);
        });
    }

    // The reply with its end key.
    std::string Bytes()
    {
        Check(m_encoder.end());
        return std::string(reinterpret_cast<const char*>(m_out->GetBuffer()), static_cast<size_t>(m_out->GetSize()));
    }

    // Packed runs of an item or contour record (nothing for an empty one, as the encoder leaves
    // empty runs out).
    static void Packed(pz::StructEncoder& e, uint32_t field, const std::vector<uint32_t>& values)
    {
        const std::vector<unsigned int> v(values.begin(), values.end());
        Check(e.encode(field, v.data(), v.data() + v.size()));
    }
    static void Packed(pz::StructEncoder& e, uint32_t field, const std::vector<int32_t>& values)
    {
        const std::vector<int> v(values.begin(), values.end());
        Check(e.encode(field, v.data(), v.data() + v.size()));
    }
    static void Packed(pz::StructEncoder& e, uint32_t field, const std::vector<uint64_t>& values)
    {
        const std::vector<unsigned long> v(values.begin(), values.end());
        Check(e.encode(field, v.data(), v.data() + v.size()));
    }
    static void Packed(pz::StructEncoder& e, uint32_t field, const std::vector<std::string>& texts)
    {
        std::vector<pz::StringA> v;
        for (const std::string& t : texts)
            v.emplace_back(t.c_str());
        Check(e.encode(field, v.data(), v.data() + v.size()));
    }
    // A UTF-8 text.
    static void Text(pz::StructEncoder& e, uint32_t field, const std::string& utf8)
    {
        Check(e.encode(field, pz::StringA(utf8.c_str())));
    }

    // A contour reply: the error when given, then one contour.
    static std::string ContourReply(const std::vector<uint32_t>& parts, const std::vector<int32_t>& x,
                                    const std::vector<int32_t>& y, const uint32_t* error = nullptr)
    {
        SearchReplyWriter w;
        if (error)
            w.Error(*error);
        return w.Contour(parts, x, y).Bytes();
    }

private:
    static void Check(bool written)
    {
        if (!written)
            throw std::runtime_error("the reply could not be written");
    }

    pz::shared_ptr<pz::BinMem> m_out;
    pz::StructEncoder m_encoder;
};

// A reply of one result per name at (320000, 640000), each item written against the one before.
// Each stored name carries its area in brackets, as the service sends it; a landmark made of the
// result is named without it.
inline std::string NamesReply(const std::vector<std::string>& names)
{
    SearchReplyWriter w;
    for (size_t i = 0; i < names.size(); ++i)
        w.Item([&](pz::StructEncoder& e) {
            e.encode(1, i == 0 ? 320000 : 0);
            e.encode(2, i == 0 ? 640000 : 0);
            SearchReplyWriter::Text(e, 4, names[i] + " [Springfield]");
        });
    return w.Bytes();
}

// Every way of cutting bytes into two chunks, and into chunks of every size from 1 on: what a
// reader must decode as it decodes the whole.
inline std::vector<std::vector<std::string>> ChunkingsOf(const std::string& bytes)
{
    std::vector<std::vector<std::string>> out;
    for (size_t at = 1; at < bytes.size(); ++at)
        out.push_back({bytes.substr(0, at), bytes.substr(at)});
    for (size_t step = 1; step < bytes.size(); ++step) {
        std::vector<std::string> chunks;
        for (size_t at = 0; at < bytes.size(); at += step)
            chunks.push_back(bytes.substr(at, step));
        out.push_back(chunks);
    }
    return out;
}

} // namespace qortest
