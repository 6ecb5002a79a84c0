// Repeated fields (one element per occurrence of the field) and the top-level decoder over a
// shared object.
#include <Platform/Serialization/RepeatedFieldDecoder.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Serialization/StructEncoder.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/STL/stl_deque.h>
#include "WireBytes.h"
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace RepeatedFieldDecoder_test {

using pz::StringW;
using Texts = pz::vector<StringW>;
using TextsDecoder = pz::_CBFieldDecoderRepeated<Texts, pz::_CBFieldDecoder<StringW>>;

class RepeatedFieldDecoderTest : public qortest::PlatformTest {};

struct Owner {
    Texts texts;
    unsigned int other = 0;
    int ends = 0;
    bool begin(bool&) { return true; }
    bool map(pz::StructDecoder& d) { return d.add_decoder<TextsDecoder>(1, texts) && d.add<unsigned int>(2, other); }
    bool end() { return ++ends > 0; }
};

std::string Utf8(const StringW& s)
{
    std::string out;
    for (const char16_t* p = s.GetString(); p && *p; ++p)
        out += static_cast<char>(*p);
    return out;
}

TEST_F(RepeatedFieldDecoderTest, EveryOccurrenceIsOneElementEvenWhenCut)
{
    pz::StructEncoder enc{pz::shared_ptr<pz::Stream>()};
    ASSERT_TRUE(enc.begin() && enc.encode<StringW>(1, StringW("alpha")) && enc.encode<unsigned int>(2, 300u) &&
                enc.encode<StringW>(1, StringW("be")) && enc.encode<StringW>(1, StringW("gamma")) && enc.end());
    enc.commit();
    const std::vector<unsigned char> wire(enc.GetMem().GetBuffer(), enc.GetMem().GetBuffer() + enc.GetMem().GetSize());
    for (size_t piece : {wire.size(), size_t(1), size_t(3)}) {
        pz::shared_ptr<Owner> owner = pz::make_shared<Owner>();
        std::unique_ptr<pz::StructDecoder> dec(pz::StructDecoder::create<Owner>(owner));
        ASSERT_TRUE(dec);
        // The decoder holds the object.
        EXPECT_EQ(owner.use_count(), 2);
        pz::DecStat st = pz::eNeedMore;
        for (size_t at = 0; at < wire.size() && st == pz::eNeedMore; at += piece) {
            pz::BinMem in(const_cast<unsigned char*>(wire.data() + at),
                          static_cast<unsigned long>(std::min(piece, wire.size() - at)), false);
            st = dec->decode(in);
        }
        EXPECT_EQ(st, pz::eDone) << piece;
        ASSERT_EQ(owner->texts.size(), 3u) << piece;
        EXPECT_EQ(Utf8(owner->texts[0]) + "," + Utf8(owner->texts[1]) + "," + Utf8(owner->texts[2]), "alpha,be,gamma");
        EXPECT_EQ(owner->other, 300u);
        dec.reset();
        EXPECT_EQ(owner.use_count(), 1);
    }
    EXPECT_EQ(pz::StructDecoder::create<Owner>(pz::shared_ptr<Owner>()), nullptr);
}

// The element kinds the owners register: texts (style string arrays) and var-int ids (the tile
// status's unchanged ids). An owner that keeps what an unfinished decode gave must see whole
// elements only, whether the input was cut inside an element or failed there.
struct Both {
    Texts texts;
    pz::deque<unsigned long> ids;
    bool begin(bool&) { return true; }
    bool map(pz::StructDecoder& d)
    {
        using Ids = pz::_CBFieldDecoderRepeated<pz::deque<unsigned long>, pz::_CBFieldDecoder<unsigned long>>;
        return d.add_decoder<TextsDecoder>(1, texts) && d.add_decoder<Ids>(3, ids);
    }
    bool end() { return true; }
    std::string Seen() const
    {
        std::string out;
        for (const StringW& t : texts)
            out += Utf8(t) + ",";
        out += "|";
        for (unsigned long id : ids)
            out += std::to_string(id) + ",";
        return out;
    }
};

TEST_F(RepeatedFieldDecoderTest, AnUnfinishedElementIsNeverInTheContainer)
{
    // 03 | 0A 05 "alpha" | 18 07 | 0A 05 "gamma" | 18 AC 02 | 04
    const qortest::Bytes wire = {0x03, 0x0A, 0x05, 'a', 'l', 'p', 'h', 'a', 0x18, 0x07, 0x0A, 0x05,
                                 'g',  'a',  'm',  'm', 'a', 0x18, 0xAC, 0x02, 0x04};
    const struct {
        const char* name;
        size_t cut;              // bytes of wire handed over before the rest
        const char* beforeRest;  // what the owner holds at the cut
    } cases[] = {
        {"after a text's key", 11, "alpha,|7,"},
        {"inside a text's bytes", 14, "alpha,|7,"},
        {"a text's last byte missing", 15, "alpha,|7,"},
        {"inside an id's var-int", 18, "alpha,gamma,|7,"},
        {"after the last id", 20, "alpha,gamma,|7,300,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Both owner;
        std::unique_ptr<pz::StructDecoder> dec(pz::StructDecoder::create(owner));
        ASSERT_TRUE(dec);
        pz::BinMem head(const_cast<unsigned char*>(wire.data()), static_cast<unsigned long>(c.cut), false);
        EXPECT_EQ(dec->decode(head), pz::eNeedMore);
        EXPECT_EQ(owner.Seen(), c.beforeRest);
        // The rest completes the cut element in place of a half one.
        pz::BinMem rest(const_cast<unsigned char*>(wire.data() + c.cut), static_cast<unsigned long>(wire.size() - c.cut),
                        false);
        EXPECT_EQ(dec->decode(rest), pz::eDone);
        EXPECT_EQ(owner.Seen(), "alpha,gamma,|7,300,");
    }
    // An id whose var-int runs past the longest encoding fails the decode, and is not kept either.
    const qortest::Bytes failing = {0x03, 0x18, 0x07, 0x18, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
                                    0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 0x04};
    Both owner;
    std::unique_ptr<pz::StructDecoder> dec(pz::StructDecoder::create(owner));
    pz::BinMem in(const_cast<unsigned char*>(failing.data()), static_cast<unsigned long>(failing.size()), false);
    EXPECT_EQ(dec->decode(in), pz::eFailed);
    EXPECT_EQ(owner.Seen(), "|7,");
}

TEST_F(RepeatedFieldDecoderTest, AnotherWireTypeFails)
{
    // Field 1 as a varint: 03 08 05 04.
    const unsigned char wire[] = {0x03, 0x08, 0x05, 0x04};
    pz::shared_ptr<Owner> owner = pz::make_shared<Owner>();
    std::unique_ptr<pz::StructDecoder> dec(pz::StructDecoder::create<Owner>(owner));
    pz::BinMem in(const_cast<unsigned char*>(wire), sizeof wire, false);
    EXPECT_EQ(dec->decode(in), pz::eFailed);
    EXPECT_TRUE(owner->texts.empty());
}

} // namespace RepeatedFieldDecoder_test
} // namespace
