// Outside bytes as a label expression, evaluated over a feature with a few pairs: whatever the
// nesting or the syntax, the evaluation ends without a crash and gives a text of its own.
#include "support/FuzzPlatform.h"
#include <DataProvider/LabelExpression.h>

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const dp::CLabelExpression::TResolver getter = [](pz::StringA& value, const pz::StringA& key) {
        static const char* const pairs[][2] = {{"name", "Main St"}, {"ref", "12"}, {"width", "3.5"}, {"height", "2"}};
        for (const auto& pair : pairs) {
            if (std::strcmp(key.GetPtr(), pair[0]) == 0) {
                value = pz::StringA(pair[1]);
                return true;
            }
        }
        return false;
    };
    pz::StringA result;
    const bool made = dp::CLabelExpression().ParseLabelExpression(result, pz::StringA(text.c_str()), getter);
    qorfuzz::Check(made == !result.IsEmpty());
    return 0;
}
