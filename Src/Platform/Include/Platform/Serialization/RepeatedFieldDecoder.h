#pragma once
// A repeated field: every occurrence of the field is one element, appended to a container and
// decoded by the element's own field decoder (for texts: key, length, bytes per element), as
// opposed to the packed run of _CBFieldDecoderArray, where one occurrence holds many elements.
#include <Platform/Serialization/FieldDecoders.h>
#include <new>

namespace pz {

template <class Container, class ElementDecoder> class _CBFieldDecoderRepeated : public _CBFieldDecoderBase {
public:
    explicit _CBFieldDecoderRepeated(Container& items) : m_pItems(&items) {}
    ~_CBFieldDecoderRepeated() override { dropElement(); }
    _CBFieldDecoderRepeated(const _CBFieldDecoderRepeated&) = delete;
    _CBFieldDecoderRepeated& operator=(const _CBFieldDecoderRepeated&) = delete;

    // The element is appended when its occurrence starts and only this decoder appends to the
    // container, so the element it writes into cannot move before the occurrence ends.
    DecStat decode(Stream& in, _CBFieldType wireType) override
    {
        if (wireType != ElementDecoder::kWireType)
            return eFailed;
        if (!m_element) {
            auto* item = _CBAppendElement(*m_pItems);
            if (!item)
                return eFailed;
            m_element = ::new (static_cast<void*>(m_slot)) ElementDecoder(*item);
        }
        const DecStat st = m_element->decode(in, wireType);
        if (st == eNeedMore)
            return st;
        if (st == eDone)
            m_element->finished();
        dropElement();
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
    ElementDecoder* m_element = nullptr;
    alignas(ElementDecoder) unsigned char m_slot[sizeof(ElementDecoder)];
};

} // namespace pz
