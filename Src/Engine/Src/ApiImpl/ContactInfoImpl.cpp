#include <Engine/ApiImpl/ContactInfoImpl.h>

#include <Engine/ApiImpl/CompressedString.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/System.h>

namespace qorImpl {

// The getters and the setters report a bad index under two spellings of one condition.
#define CONTACT_INDEX_ASSERT(text) \
    ::pz::System::Assert(false, text, ::pz::ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__), __FILE__, __LINE__)

namespace contact_info {

// The out-of-range result of the list's operations.
constexpr int kOutOfRange = -12;
constexpr int kNoMemory = -14;

// A record of copies of the texts (null ones empty); false when one cannot be copied.
bool Make(CContactInfo::ContactInfo& field, qor::EContactInfoFieldType type, const char16_t* value,
          const char16_t* name)
{
    field.type = type;
    return FirstFailure(field.name.Assign(name, -1), field.value.Assign(value, -1)) == 0;
}

} // namespace contact_info

bool CContactInfo::ContactInfo::SameAs(qor::EContactInfoFieldType otherType, const qor::IString& otherName,
                                       const qor::IString& otherValue) const
{
    return type == otherType && pz::wcscmp(name.GetData(), otherName.GetData()) == 0 &&
           pz::wcscmp(value.GetData(), otherValue.GetData()) == 0;
}

int CContactInfo::Assign(const qor::IContactInfo& other)
{
    if (&other == this)
        return 0;
    // The records held take other's fields in turn, keeping their text blocks; a field that
    // cannot be copied is left out, as if the list had been cleared and each field added.
    size_t kept = 0;
    const int count = other.GetFieldsCount();
    for (int i = 0; i < count; ++i) {
        const qor::EContactInfoFieldType type = other.GetFieldType(i);
        const char16_t* value = other.GetFieldValue(i).GetData();
        const char16_t* name = other.GetFieldName(i).GetData();
        if (kept < m_fields.size()) {
            if (contact_info::Make(m_fields[kept], type, value, name))
                ++kept;
        } else if (AddField(type, value, name) == 0) {
            ++kept;
        }
    }
    m_fields.erase(m_fields.data() + kept, m_fields.data() + m_fields.size());
    return 0;
}

bool CContactInfo::Equals(const qor::IContactInfo& other) const
{
    const int count = other.GetFieldsCount();
    if (count != GetFieldsCount())
        return false;
    // One-sided: each of other's fields needs a match here, and one field may match several.
    for (int i = 0; i < count; ++i) {
        const qor::EContactInfoFieldType type = other.GetFieldType(i);
        const qor::IString& name = other.GetFieldName(i);
        const qor::IString& value = other.GetFieldValue(i);
        bool found = false;
        for (const ContactInfo& field : m_fields)
            if (field.SameAs(type, name, value)) {
                found = true;
                break;
            }
        if (!found)
            return false;
    }
    return true;
}

const CContactInfo::ContactInfo& CContactInfo::Read(int index) const
{
    if (IsIndex(index))
        return m_fields[unsigned(index)];
    CONTACT_INDEX_ASSERT("(unsigned)index<m_fields.size()");
    static const ContactInfo kNone;
    return kNone;
}

qor::EContactInfoFieldType CContactInfo::GetFieldType(int index) const { return Read(index).type; }

const qor::IString& CContactInfo::GetFieldName(int index) const { return Read(index).name; }

const qor::IString& CContactInfo::GetFieldValue(int index) const { return Read(index).value; }

int CContactInfo::Append(ContactInfo&& field)
{
    const size_t before = m_fields.size();
    m_fields.push_back(std::move(field));
    return m_fields.size() == before ? contact_info::kNoMemory : 0;
}

int CContactInfo::SetField(int index, qor::EContactInfoFieldType type, const qor::IString& value,
                           const qor::IString& name)
{
    return SetField(index, type, value.GetData(), name.GetData());
}

int CContactInfo::SetField(int index, qor::EContactInfoFieldType type, const char16_t* value, const char16_t* name)
{
    if (!IsIndex(index)) {
        CONTACT_INDEX_ASSERT("(unsigned)index < m_fields.size()");
        return contact_info::kOutOfRange;
    }
    ContactInfo field;
    if (!contact_info::Make(field, type, value, name))
        return contact_info::kNoMemory;
    m_fields[unsigned(index)] = std::move(field);
    return 0;
}

int CContactInfo::AddField(qor::EContactInfoFieldType type, const qor::IString& value, const qor::IString& name)
{
    return AddField(type, value.GetData(), name.GetData());
}

int CContactInfo::AddField(qor::EContactInfoFieldType type, const char16_t* value, const char16_t* name)
{
    ContactInfo field;
    if (!contact_info::Make(field, type, value, name))
        return contact_info::kNoMemory;
    return Append(std::move(field));
}

int CContactInfo::RemoveField(int index)
{
    if (!IsIndex(index))
        return contact_info::kOutOfRange;
    m_fields.erase(m_fields.data() + index);
    return 0;
}

bool CContactInfo::LoadFrom(pz::Stream& stream)
{
    // The old records take the new fields in turn, keeping their text blocks; what stays at the
    // end is the fields read whole, as if the list had been emptied first.
    size_t kept = 0;
    int count = 0;
    bool ok = ReadTaggedInt(stream, count);
    for (int i = 0; ok && i < count; ++i) {
        if (kept == m_fields.size() && Append(ContactInfo()) != 0) {
            ok = false;
            break;
        }
        ContactInfo& field = m_fields[kept];
        int type = 0;
        ok = ReadCompressedString(stream, field.name) && ReadCompressedString(stream, field.value) &&
             ReadTaggedInt(stream, type);
        if (ok) {
            field.type = static_cast<qor::EContactInfoFieldType>(type);
            ++kept;
        }
    }
    m_fields.erase(m_fields.data() + kept, m_fields.data() + m_fields.size());
    return ok;
}

bool CContactInfo::SaveTo(pz::Stream& stream) const
{
    if (!WriteTaggedInt(stream, GetFieldsCount()))
        return false;
    for (const ContactInfo& field : m_fields)
        if (!WriteCompressedString(stream, field.name) || !WriteCompressedString(stream, field.value) ||
            !WriteTaggedInt(stream, int(field.type)))
            return false;
    return true;
}

unsigned CContactInfo::MemorySize() const
{
    unsigned bytes = 0;
    for (const ContactInfo& field : m_fields)
        bytes += unsigned(sizeof(ContactInfo)) + field.name.AllocMemSize() + field.value.AllocMemSize();
    return bytes;
}

} // namespace qorImpl
