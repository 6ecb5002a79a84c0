#pragma once
// Seam of the route description's signs: what the instruction records read of one sign. The
// route description replaces this with its own CRDSign.
#include <cstdint>
#include <string>

class IRDSign {
public:
    virtual ~IRDSign() = default;
    // UTF-8.
    virtual const std::string& GetText() const = 0;
    virtual const std::string& GetTextPhoneme() const = 0;
    virtual int32_t GetType() const = 0;
    virtual int32_t GetConnectionInfo() const = 0;
    virtual int32_t GetPictogramType() const = 0;
    virtual int32_t GetShieldType() const = 0;
    virtual uint8_t GetRow() const = 0;
    virtual uint8_t GetColumn() const = 0;
    virtual bool GetHasAmbiguity() const = 0;
    virtual bool GetHasSameShieldLevel() const = 0;
};

#include <vector>

// The signs of one instruction with their colours (alpha in the top byte).
class IRDSigns {
public:
    virtual ~IRDSigns() = default;
    // In sign order; not owned.
    virtual const std::vector<IRDSign*>& GetSigns() const = 0;
    virtual uint32_t GetBackgroundColor() const = 0;
    virtual uint32_t GetBorderColor() const = 0;
    virtual uint32_t GetTextColor() const = 0;
};
