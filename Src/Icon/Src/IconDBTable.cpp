#include <Icon/IconDBTable.h>

#include <cstring>

namespace icon {
namespace DB {

namespace {
const char kSignature[6] = {'p', 'o', 'm', 'r', 'e', 't'};
const int kExtraVersion = 1;
// Room asked for beyond the record itself: the nodes and the header a split may add.
const unsigned int kInsertReserve = 102400;
} // namespace

bool WriteRecord::write(pz::Stream& s) const
{
    const unsigned char kind = static_cast<unsigned char>(kVersion << 4 | (m_nType & 0x0F));
    if (!s.Write(kind))
        return false;
    if (HasSize(kind) && (!s.Write(static_cast<int>(m_Size.width)) || !s.Write(static_cast<int>(m_Size.height))))
        return false;
    if (!s.Write(m_nLength) || !m_pSource->SeekStart())
        return false;
    unsigned char chunk[4096];
    for (unsigned int left = m_nLength; left > 0;) {
        const unsigned long n = left < sizeof(chunk) ? left : sizeof(chunk);
        if (m_pSource->Read(chunk, n) != n || s.Write(chunk, n) != n)
            return false;
        left -= static_cast<unsigned int>(n);
    }
    return true;
}

void ReadRecord::Clear()
{
    m_nType = 255;
    m_nLength = 0;
    m_Size = pz::Size<int>();
    m_Bytes.SetSize(0);
}

bool ReadRecord::read(pz::Stream& s)
{
    unsigned char kind = 0;
    if (!s.Read(kind))
        return false;
    m_nType = kind & 0x0F;
    int width = 0, height = 0;
    if (HasSize(kind) && (!s.Read(width) || !s.Read(height)))
        return false;
    m_Size = pz::Size<int>(width, height);
    unsigned int length = 0;
    if (!s.Read(length))
        return false;
    const long left = s.GetSize() - s.Tell();
    if (left < 0 || static_cast<unsigned long>(length) > static_cast<unsigned long>(left))
        return false;
    if (!m_Bytes.SetSize(static_cast<long>(length)))
        return false;
    if (length > 0 && s.Read(m_Bytes.GetBuffer(), length) != length)
        return false;
    m_Bytes.SeekStart();
    m_nLength = length;
    return true;
}

bool Table::flush_extra_header(pz::Stream& s)
{
    return s.Write(kSignature, sizeof(kSignature)) == sizeof(kSignature) && s.Write(kExtraVersion) &&
           s.Write(static_cast<int>(0)) && s.Write(static_cast<unsigned int>(0)) && s.Write(static_cast<unsigned int>(0));
}

bool Table::load_extra_header(pz::Stream& s)
{
    char sig[sizeof(kSignature)];
    int version = 0, unused = 0;
    return s.Read(sig, sizeof(sig)) == sizeof(sig) && std::memcmp(sig, kSignature, sizeof(sig)) == 0 &&
           s.Read(version) && version == kExtraVersion && s.Read(unused) && s.Skip(4) && s.Skip(4);
}

int Table::insert(pz::Stream& data, unsigned int length, unsigned char imageType, const pz::Size<int>& size,
                  unsigned int uid)
{
    const WriteRecord rec(imageType, length, size, data);
    const int key = static_cast<int>(uid);
    if (!m_pRoot || !m_pDatabase || m_pDatabase->is_read_only())
        return -6;
    // A reader opening the file next sees the icon: the changed nodes and the header go out
    // now, and reach the file (shadow writes). A failure leaves the file's tree as it was, and
    // the table takes it up again.
    if (!insert(key, rec, length + kInsertReserve, nullptr) || !flush()) {
        revert();
        return -6;
    }
    return key;
}

int Table::Find(int key)
{
    if (!m_pRoot)
        return -1;
    pz::dbkey<int, int> k;
    k.reset();
    k.key = key;
    const _search_result at = _search(m_pRoot, k, true, 2);
    if (!at.node)
        return -1;
    pz::dbkey<int, int>& found = at.node->keys[at.index];
    if (!found.read_recs(*m_pDatabase->get_stream()))
        return -1;
    return found._rec_list ? found._rec_list->m_Data : -1;
}

bool Table::KeyAt(unsigned int index, int& key)
{
    iterator it = begin();
    for (unsigned int i = 0; it.table && !it.ended(); ++it, ++i)
        if (i == index) {
            key = it.key();
            return true;
        }
    return false;
}

bool Table::Remove(int key)
{
    if (!m_pRoot || m_pRoot->count() == 0 || !m_pDatabase || m_pDatabase->is_read_only())
        return false;
    // An absent key deletes nothing: a failure, and the key count must not fall for it.
    if (Find(key) < 0)
        return false;
    if (!(m_Header.no_record_body && m_Header.reuse_records))
        m_Header.need_pack = true;
    pz::dbkey<int, int> k;
    k.reset();
    k.key = key;
    bool removed = _delete(m_pRoot, k, key) && _shrink();
    if (removed && m_Header.key_count > 0)
        --m_Header.key_count;
    removed = removed && m_pDatabase->_flush(false, true);
    // Shadow writes: a removal cut short leaves the file's tree as it was; take that up again.
    if (!removed)
        revert();
    return removed;
}

} // namespace DB
} // namespace icon
