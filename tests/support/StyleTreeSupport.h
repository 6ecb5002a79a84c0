#pragma once
// Style trees for tests from the style writer's descriptions: written, decoded under the full
// style schema, and one container found by its path of keys below the root.
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Sphere/StyleFile.h>
#include <StyleWriter/StyleWriter.h>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

namespace qortest {

// The container under the root at path (empty: the root) of the style that json describes,
// decoded into holder; null, with a test failure, when the style does not load or a key is
// missing.
inline IStyleContainer* LoadStyleAt(const std::string& json, pz::shared_ptr<CStyleContainer>& holder,
                                    std::initializer_list<long> path)
{
    std::string bytes, error;
    EXPECT_TRUE(stylewriter::WriteStyle(json, bytes, error)) << error;
    pz::BinMem in(reinterpret_cast<unsigned char*>(&bytes[0]), static_cast<unsigned long>(bytes.size()), false);
    CStyleFile::SeekToStruct(in);
    EXPECT_EQ(CStyleFile::Decode(&in, holder, "test"), pz::eDone);
    IStyleContainer* c = holder ? holder->GetStyleAtId(0) : nullptr;
    for (long key : path)
        c = c ? c->GetStyleAtId(key) : nullptr;
    EXPECT_NE(c, nullptr);
    return c;
}

// A style container filled in place: values by id and children made under their key.
class StyleNode : public CStyleContainer {
public:
    StyleNode& UInt32(long id, unsigned int value)
    {
        if (unsigned int* v = EntryOf(m_uint32Values, id))
            *v = value;
        return *this;
    }
    StyleNode& Double(long id, double value)
    {
        if (double* v = EntryOf(m_doubleValues, id))
            *v = value;
        return *this;
    }
    StyleNode& String(long id, const char16_t* value)
    {
        if (pz::StringW* v = EntryOf(m_stringValues, id))
            *v = pz::StringW(value);
        return *this;
    }
    // The given container as the child under id (a container decoded from a written style).
    StyleNode& Adopt(long id, const pz::shared_ptr<IStyleContainer>& child)
    {
        *EntryOf(m_children, id) = child;
        return *this;
    }
    // The child under id, made when missing.
    StyleNode& Child(long id)
    {
        pz::shared_ptr<IStyleContainer>* slot = EntryOf(m_children, id);
        if (!*slot)
            *slot = pz::shared_ptr<IStyleContainer>(pz::make_shared<StyleNode>());
        return static_cast<StyleNode&>(**slot);
    }
};

} // namespace qortest
