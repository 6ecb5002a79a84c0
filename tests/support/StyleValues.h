#pragma once
// Style containers in tests: filling what has no writer, and reading any value as text.
#include <Sphere/StyleContainer.h>
#include <string>

namespace qortest {

// A style container whose string arrays a test can fill: the container has no writer for them.
class StyleContainerWithArrays : public CStyleContainer {
public:
    StyleContainerWithArrays() = default;
    // Through the copy constructor of CStyleContainer.
    explicit StyleContainerWithArrays(const CStyleContainer& other) : CStyleContainer(other) {}
    // The stored bytes of a blob, null when absent: tells a copy's buffer from its source's.
    const unsigned char* StoredBlob(long id) const
    {
        auto pos = m_binaryValues.find(id);
        return pos == m_binaryValues.end() ? nullptr : pos->second.GetBuffer();
    }
    void AddArrayItem(long id, const char* item)
    {
        if (pz::vector<pz::StringW>* array = EntryOf(m_stringArrayValues, id))
            array->push_back(pz::StringW(item));
    }
};

// One value as text, read through the reader of its kind: the value when the reader finds it, else
// "false:" and what the reader left in out (which starts as 77, "?", -1, false, empty).
inline std::string StyleValueText(const IStyleContainer& c, IStyleContainer::eStyleComponentDataType kind, long id)
{
    const auto utf8 = [](const pz::StringW& s) {
        std::string out;
        for (const char16_t* p = s.GetString(); p && *p; ++p)
            out += static_cast<char>(*p);
        return out;
    };
    bool found = false;
    std::string text;
    switch (kind) {
    case IStyleContainer::eDataUInt32: {
        unsigned int out = 77;
        found = c.GetUInt32Value(id, out);
        text = std::to_string(out);
        break;
    }
    case IStyleContainer::eDataString: {
        pz::StringW out("?");
        found = c.GetStringValue(id, out);
        text = utf8(out);
        break;
    }
    case IStyleContainer::eDataDouble: {
        double out = -1;
        found = c.GetDoubleValue(id, out);
        text = std::to_string(out);
        break;
    }
    case IStyleContainer::eDataBool: {
        bool out = false;
        found = c.GetBoolValue(id, out);
        text = out ? "true" : "false";
        break;
    }
    case IStyleContainer::eDataStringArray: {
        pz::vector<pz::StringW> out;
        found = c.GetStringArray(id, out);
        for (const pz::StringW& s : out)
            text += "[" + utf8(s) + "]";
        break;
    }
    case IStyleContainer::eDataBinary: {
        pz::BinMem out;
        found = c.GetBinMemValue(id, out);
        if (out.GetSize())
            text.assign(reinterpret_cast<const char*>(out.GetBuffer()), static_cast<size_t>(out.GetSize()));
        break;
    }
    case IStyleContainer::eDataUInt64: {
        unsigned long out = 77;
        found = c.GetUint64Value(id, out);
        text = std::to_string(out);
        break;
    }
    default:
        return "no reader";
    }
    return found ? text : "false:" + text;
}

} // namespace qortest
