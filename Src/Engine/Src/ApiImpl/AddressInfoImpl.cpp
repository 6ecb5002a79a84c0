/*
 * Keeps an address as an array of texts indexed by field number, and copies, compares, trims,
 * stores and measures it by walking that array. The setters write only where IsField accepts the
 * number and otherwise do nothing. SaveTo and LoadFrom visit the fields in the same order with no
 * field tags, so the order of the enumeration is part of the stored form.
 */
#include <Engine/ApiImpl/AddressInfoImpl.h>

#include <Engine/ApiImpl/CompressedString.h>
#include <Engine/ApiImpl/LandmarkFormat.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/Strings/StrOps.h>

namespace qorImpl {

namespace {

constexpr qor::EAddressField Field(int i) { return static_cast<qor::EAddressField>(i); }

} // namespace

void CAddressInfo::Assign(const qor::IAddressInfo& other)
{
    for (int i = 0; i < qor::AF_FieldCount; ++i)
        SetFieldName(other.GetFieldName(Field(i)), Field(i));
}

bool CAddressInfo::Equals(const qor::IAddressInfo& other) const
{
    // The segment name (the last field) only tells which part of a street was meant.
    for (int i = 0; i < qor::AF_SegmentName; ++i)
        if (pz::wcscmp(m_fields[i].GetData(), other.GetFieldName(Field(i)).GetData()) != 0)
            return false;
    return true;
}

void CAddressInfo::SetFieldName(const qor::IString& value, qor::EAddressField field)
{
    if (IsField(field))
        m_fields[field].Assign(value);
}

void CAddressInfo::SetFieldName(const char16_t* value, qor::EAddressField field)
{
    if (IsField(field))
        m_fields[field].Assign(value, -1);
}

void CAddressInfo::SetFieldName(const char* value, qor::EAddressField field)
{
    if (IsField(field))
        m_fields[field].Assign(value, -1);
}

void CAddressInfo::SetFieldNameFromPWString(const pz::StringW& value, qor::EAddressField field)
{
    SetFieldName(value.GetPtr(), field);
}

void CAddressInfo::Format(qor::IString& result, const qor::IList<int>* excludedFields,
                          const qor::IList<int>* includedFields) const
{
    // The two lists swap places here: FormatAddress takes the included fields first. Both have the
    // same type, so the compiler would not notice a mix-up.
    CLandmarkFormat::FormatAddress(result, *this, includedFields, excludedFields, nullptr);
}

bool CAddressInfo::LoadFrom(pz::Stream& stream)
{
    // A failed read leaves the fields before it already replaced and those after it with their old
    // text.
    for (int i = 0; i < qor::AF_FieldCount; ++i)
        if (!ReadCompressedString(stream, m_fields[i]))
            return false;
    return true;
}

bool CAddressInfo::SaveTo(pz::Stream& stream) const
{
    // An empty field is one zero byte: most addresses are mostly empty, so a run of them goes
    // in one write.
    static const unsigned char kEmptyFields[qor::AF_FieldCount] = {};
    // The body advances i, by a whole run or by one text. With only field 1 filled out of five, it
    // writes one zero byte, the text, then three zero bytes; LoadFrom still reads one entry per
    // field.
    for (int i = 0; i < qor::AF_FieldCount;) {
        int run = 0;
        while (i + run < qor::AF_FieldCount && m_fields[i + run].IsEmpty())
            ++run;
        if (run > 0) {
            if (stream.Write(kEmptyFields, static_cast<unsigned long>(run)) != static_cast<unsigned long>(run))
                return false;
            i += run;
        } else if (!WriteCompressedString(stream, m_fields[i++])) {
            return false;
        }
    }
    return true;
}

void CAddressInfo::Clear()
{
    for (int i = 0; i < qor::AF_FieldCount; ++i)
        m_fields[i].Empty();
}

void CAddressInfo::TrimFields()
{
    for (int i = 0; i < qor::AF_FieldCount; ++i) {
        m_fields[i].TrimRight();
        m_fields[i].TrimLeft();
    }
}

unsigned CAddressInfo::MemorySize() const
{
    // Adds up only what the texts report as allocated; the object's own size is not included.
    unsigned bytes = 0;
    for (const CString& text : m_fields)
        bytes += text.AllocMemSize();
    return bytes;
}

} // namespace qorImpl
