/*
 * Keeps style values in one map per data type, keyed by id, and nests further containers as shared
 * children. Reads go through a lookup that adds no entry, while inserts obtain their slot from
 * EntryOf and store nothing when it returns null. The same id can hold a value in several maps at
 * once, because each type is looked up separately. Child inserts also advance a counter, which
 * TStyleGenericDecoder::mapEnd compares to learn whether a child was stored and whether another
 * context has filed into the same target.
 */
#include <Sphere/StyleContainer.h>
#include <Platform/Types.h>

namespace {

// The stored value of id, null when absent.
template <class V> const V* Find(const pz::map<long, V>& values, long id)
{
    auto pos = values.find(id);
    return pos == values.end() ? nullptr : &pos->second;
}

// Without an entry, out is left as it was, so a caller can preset a default and ignore the result.
template <class V> bool Read(const pz::map<long, V>& values, long id, V& out)
{
    const V* stored = Find(values, id);
    if (!stored)
        return false;
    out = *stored;
    return true;
}

// A map copied only when it holds entries, so that the copy's empty maps stay without header.
template <class V> void CopyValues(pz::map<long, V>& to, const pz::map<long, V>& from)
{
    if (!from.empty())
        to = pz::map<long, V>(from);
}

} // namespace

// Children are copied through this same constructor, so the whole tree below is duplicated, and
// each copied child is a plain IStyleContainer.
IStyleContainer::IStyleContainer(const IStyleContainer& other) : m_orderBuffer(other.m_orderBuffer)
{
    CopyValues(m_uint32Values, other.m_uint32Values);
    CopyValues(m_stringValues, other.m_stringValues);
    CopyValues(m_doubleValues, other.m_doubleValues);
    CopyValues(m_stringArrayValues, other.m_stringArrayValues);
    CopyValues(m_binaryValues, other.m_binaryValues);
    CopyValues(m_boolValues, other.m_boolValues);
    CopyValues(m_uint64Values, other.m_uint64Values);
    // The copy shares no child with its source.
    for (const auto& child : other.m_children) {
        pz::shared_ptr<IStyleContainer> copy;
        if (child.second)
            copy = pz::make_shared<IStyleContainer>(*child.second);
        // A child that could not be copied is left out with its key, whereas a null child keeps
        // its key and stays null.
        if (child.second && !copy)
            continue;
        if (pz::shared_ptr<IStyleContainer>* slot = EntryOf(m_children, child.first))
            *slot = copy;
    }
}

// The pointer is borrowed: the container keeps ownership. Null stands both for an unknown id and
// for a null child.
IStyleContainer* IStyleContainer::GetStyleAtId(long id) const
{
    const pz::shared_ptr<IStyleContainer>* child = Find(m_children, id);
    return child ? child->get() : nullptr;
}

bool IStyleContainer::GetUInt32Value(long id, unsigned int& out) const
{
    const unsigned int* stored = Find(m_uint32Values, static_cast<long>(static_cast<uint32>(id)));
    if (!stored)
        return false;
    // A field declared for decoding but never filled still holds the marker. It reads as false
    // with out set to 0, while a missing entry leaves out alone; mapEnd relies on that difference
    // to choose a child's key.
    if (*stored == kUnsetValue) {
        out = 0;
        return false;
    }
    out = *stored;
    return true;
}

bool IStyleContainer::GetStringValue(long id, pz::StringW& out) const { return Read(m_stringValues, id, out); }
const pz::StringW* IStyleContainer::FindStringValue(long id) const { return Find(m_stringValues, id); }
bool IStyleContainer::GetDoubleValue(long id, double& out) const { return Read(m_doubleValues, id, out); }
bool IStyleContainer::GetBoolValue(long id, bool& out) const { return Read(m_boolValues, id, out); }
bool IStyleContainer::GetUint64Value(long id, unsigned long& out) const { return Read(m_uint64Values, id, out); }
bool IStyleContainer::GetStringArray(long id, pz::vector<pz::StringW>& out) const
{
    return Read(m_stringArrayValues, id, out);
}

bool IStyleContainer::GetBinMemValue(long id, pz::BinMem& out) const
{
    const pz::BinMem* stored = Find(m_binaryValues, id);
    if (!stored)
        return false;
    // Emptied first, so that no bytes of an earlier, longer value remain behind the new ones. A
    // stored value of size 0 counts as a successful read.
    out.SetSize(0);
    const unsigned long size = static_cast<unsigned long>(stored->GetSize());
    const bool copied = !size || out.Write(stored->GetBuffer(), size) == size;
    if (!copied)
        out.SetSize(0);
    // Writing leaves the position behind the last byte; the reader has to start at the first.
    out.SeekStart();
    return copied;
}

pz::vector<int> IStyleContainer::GetOrderBuffer() const { return m_orderBuffer; }

void IStyleContainer::InsertInOrderBuffer(int value) { m_orderBuffer.push_back(value); }

void CStyleContainer::InsertKeyValue(long id, unsigned int value)
{
    if (unsigned int* slot = EntryOf(m_uint32Values, id))
        *slot = value;
}

void CStyleContainer::InsertKeyValue(long id, bool value)
{
    if (bool* slot = EntryOf(m_boolValues, id))
        *slot = value;
}

void CStyleContainer::InsertKeyValue(long id, const pz::StringW* value)
{
    pz::StringW* slot = EntryOf(m_stringValues, id);
    // If the text cannot be set, the entry is removed, so a later read reports it as absent.
    if (slot && !slot->SetString(value ? value->GetString() : u""))
        m_stringValues.erase(id);
}

void CStyleContainer::InsertKeyValue(long id, double value)
{
    if (double* slot = EntryOf(m_doubleValues, id))
        *slot = value;
}

void CStyleContainer::InsertKeyValue(long id, unsigned long value)
{
    if (unsigned long* slot = EntryOf(m_uint64Values, id))
        *slot = value;
}

void CStyleContainer::InsertKeyValue(long id, pz::BinMem* value)
{
    pz::BinMem* slot = EntryOf(m_binaryValues, id);
    if (!slot)
        return;
    slot->SetSize(0);
    const unsigned long size = value ? static_cast<unsigned long>(value->GetSize()) : 0;
    // A null or empty value skips the write and leaves an entry without bytes. A short write
    // removes the entry, so truncated data is never read back.
    if (size && slot->Write(value->GetBuffer(), size) != size) {
        m_binaryValues.erase(id);
        return;
    }
    slot->SeekStart();
}

void CStyleContainer::InsertKeyValue(long id, pz::shared_ptr<IStyleContainer>& child)
{
    if (pz::shared_ptr<IStyleContainer>* slot = EntryOf(m_children, id)) {
        *slot = child;
        // Counted only once the child is stored, and also when it replaces one under the same id.
        // mapEnd takes an unchanged count as a failed insert and tries again at its next close.
        ++m_childInserts;
    }
}
