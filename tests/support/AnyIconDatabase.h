#pragma once
// An icon database in which every id has an icon of that uid, the unset id too, as in the
// engine's database: images made from ids keep them.
#include <API/Image.h>
#include <Icon/IconImpl.h>

namespace qortest {

class AnyIconDatabase : public qor::IIconDatabase {
public:
    int GetIconById(qor::IIcon*& out, unsigned id) const override
    {
        out = new icon::IconImpl(id);
        return 0;
    }
    int GetIconByIndex(qor::IIcon*& out, int) const override { return out = nullptr, -12; }
    int GetIconCount() const override { return 0; }
    int Import(qor::IIcon*& out, const qor::IDataBuffer&, int) override { return out = nullptr, -17; }
    int Import(const qor::IString&) override { return -17; }
    int Remove(unsigned int) override { return -11; }
};

} // namespace qortest
