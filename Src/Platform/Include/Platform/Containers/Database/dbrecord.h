#pragma once
// pz::dbrecord: what a paged table needs of a record class. The table reads and writes records
// only through the forms taking the caller's extra data (or the value forms for body-less tables).
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/StreamBase.h>

namespace pz {

class dbrecord {
public:
    typedef const void* _extra_info;

    // The order of the virtual operations is part of the interface: keep it.
    virtual ~dbrecord() {}
    virtual bool read(Stream& s) = 0;
    virtual bool write(Stream& s) const = 0;
    virtual bool read(Stream& s, _extra_info) { return read(s); }
    virtual bool write(Stream& s, _extra_info) const { return write(s); }
    virtual bool static_read(Stream& s) { return read(s); }
    virtual bool static_write(Stream& s) const { return write(s); }
    // The value of a record without body.
    virtual void set_value(long) {}
    virtual long get_value() const { return 0; }
};

} // namespace pz
