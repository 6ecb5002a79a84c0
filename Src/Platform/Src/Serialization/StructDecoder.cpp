#include <Platform/Serialization/StructDecoder.h>

namespace pz {

DecStat _CBSkipDecoder::decode(Stream& in, _CBFieldType wireType)
{
    if (m_idle) {
        switch (wireType) {
        case eVarInt:
        case eLengthDelimited:
            m_phase = 0;
            m_groups = 0;
            m_value = 0;
            break;
        case eFixed64:
            m_phase = 1;
            m_value = 8;
            break;
        case eFixed32:
            m_phase = 1;
            m_value = 4;
            break;
        default:
            return eFailed;
        }
        m_type = wireType;
        m_idle = false;
    }
    if (m_phase == 0) {
        const DecStat st = _CBDecodeInt(in, m_value, m_groups);
        if (st == eNeedMore)
            return st;
        if (st == eFailed) {
            reset();
            return st;
        }
        m_groups = 0;
        if (m_type == eVarInt) {
            reset();
            return eDone;
        }
        m_phase = 1;
    }
    while (m_value) {
        const uint64 available = _CBAvailable(in);
        if (!available)
            return eNeedMore;
        const uint64 n = m_value < available ? m_value : available;
        if (!in.Skip(static_cast<long>(n))) {
            reset();
            return eFailed;
        }
        m_value -= n;
    }
    reset();
    return eDone;
}

StructDecoder::StructDecoder(bool main) : m_bMain(main) {}

StructDecoder::~StructDecoder()
{
    clear_fields();
}

void StructDecoder::clear_fields()
{
    for (map<uint32, _CBFieldDecoderBase*>::iterator it = m_fields.begin(); it != m_fields.end(); ++it)
        delete it->second;
    m_fields.clear();
    m_current = nullptr;
}

bool StructDecoder::put(uint32 field, _CBFieldDecoderBase* decoder)
{
    map<uint32, _CBFieldDecoderBase*>::iterator it = m_fields.find(field);
    if (it != m_fields.end()) {
        if (m_current == it->second)
            m_current = nullptr;
        delete it->second;
        it->second = decoder;
        return true;
    }
    pair<map<uint32, _CBFieldDecoderBase*>::iterator, bool> made =
        m_fields.insert(map<uint32, _CBFieldDecoderBase*>::value_type(field, decoder));
    if (!made.second) {
        delete decoder;
        return false;
    }
    return true;
}

void StructDecoder::reset()
{
    m_state = Start;
    m_current = nullptr;
    m_acc = 0;
    m_accGroups = 0;
    m_skipper.reset();
}

bool StructDecoder::in_struct() const
{
    return m_state == Fields || m_state == Skipping || (m_state == Start && m_accGroups != 0);
}

DecStat StructDecoder::decode(Stream& in, _CBFieldType wireType)
{
    (void)in;
    (void)wireType;
    return fail();
}

DecStat StructDecoder::decode(Stream& in)
{
    if (!m_bMain || m_state == Failed)
        return fail();
    if (m_state == Finished) {
        m_state = Start;
        m_current = nullptr;
    }
    if (m_state == Start) {
        const DecStat st = _CBDecodeInt(in, m_acc, m_accGroups);
        if (st == eNeedMore)
            return st;
        m_accGroups = 0;
        if (st == eFailed || m_acc != 0x03)
            return fail();
        bool skip = false;
        if (!begin_struct(skip))
            return fail();
        if (skip) {
            m_state = Skipping;
        } else {
            if (!map_struct())
                return fail();
            m_state = Fields;
        }
    }
    for (;;) {
        if (m_current) {
            const DecStat st = m_current->decode(in, m_currentType);
            if (st == eNeedMore)
                return st;
            if (st == eFailed)
                return fail();
            if (m_current != &m_skipper)
                m_current->finished();
            m_current = nullptr;
        }
        const DecStat st = _CBDecodeInt(in, m_acc, m_accGroups);
        if (st == eNeedMore)
            return st;
        m_accGroups = 0;
        if (st == eFailed)
            return fail();
        const _CBFieldType type = static_cast<_CBFieldType>(m_acc & 7);
        if (type == eEndGroup) {
            if (m_state == Fields && !end_struct())
                return fail();
            m_state = Finished;
            return eDone;
        }
        m_currentType = type;
        m_current = &m_skipper;
        if (m_state == Fields) {
            map<uint32, _CBFieldDecoderBase*>::iterator it = m_fields.find(static_cast<uint32>(m_acc >> 3));
            if (it != m_fields.end())
                m_current = it->second;
        }
    }
}

} // namespace pz
