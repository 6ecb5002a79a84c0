#pragma once
// A repeated field: every occurrence of the field is one element, appended to a container and
// decoded by the element's own field decoder (for texts: key, length, bytes per element), as
// opposed to the packed run of _CBFieldDecoderArray, where one occurrence holds many elements.
#include <Platform/Serialization/FieldDecoders.h>
#include <new>
#include <utility>

namespace pz {

template <class Container, class ElementDecoder> class _CBFieldDecoderRepeated : public _CBFieldDecoderBase {
    using Value = typename Container::value_type;

public:
    explicit _CBFieldDecoderRepeated(Container& items) : m_pItems(&items) {}
    ~_CBFieldDecoderRepeated() override { dropElement(); }
    _CBFieldDecoderRepeated(const _CBFieldDecoderRepeated&) = delete;
    _CBFieldDecoderRepeated& operator=(const _CBFieldDecoderRepeated&) = delete;

    // The element in progress is read into a value of this decoder's own and appended only once
    // whole, so input cut or failed inside an occurrence leaves the container holding whole
    // elements only: an owner that keeps what an unfinished decode gave sees no half text or id.
    DecStat decode(Stream& in, _CBFieldType wireType) override
    {
        if (wireType != ElementDecoder::kWireType)
            return eFailed;
        if (!m_element) {
            m_value = Value();
            m_element = ::new (static_cast<void*>(m_slot)) ElementDecoder(m_value);
        }
        const DecStat st = m_element->decode(in, wireType);
        if (st == eNeedMore)
            return st;
        if (st == eDone)
            m_element->finished();
        dropElement();
        if (st == eDone && !_CBAppendElement(*m_pItems, std::move(m_value)))
            return eFailed;
        return st;
    }

private:
    void dropElement()
    {
        if (m_element)
            m_element->~ElementDecoder();
        m_element = nullptr;
    }

    Container* m_pItems;
    Value m_value = Value();
    ElementDecoder* m_element = nullptr;
    alignas(ElementDecoder) unsigned char m_slot[sizeof(ElementDecoder)];
};

} // namespace pz
