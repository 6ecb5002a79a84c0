#pragma once
// The writer's own copy of the style schema: for each container type its registrations in order,
// the k-th being field k of that type's struct. Kept apart from the loader's registry on purpose,
// so that a slip in either shows in the tests.
#include <map>
#include <string>
#include <vector>

namespace stylewriter {

// The data types of the style format (the number is the format's).
enum class EStyleKind : int {
    UInt32 = 0,
    String = 1,
    Double = 2,
    Bool = 3,
    Nested = 4,
    Strings = 5,
    Binary = 6,
    UInt64 = 7,
};

struct TStyleField {
    int field;     // 1-based position in the type's list
    int component; // the component id; for Nested, the container type of the children
    EStyleKind kind;
};

using TStyleSchemaTable = std::map<int, std::vector<TStyleField>>;

// Every type that registers fields (types without a row have no entry).
const TStyleSchemaTable& StyleSchemaTable();
// The fields of a type; empty for a type without registrations.
const std::vector<TStyleField>& StyleFieldsOf(int type);
// The kind's name in descriptions: "uint32", "string", "double", "bool", "nested", "strings",
// "binary", "uint64"; false for a name that is none of them.
const char* StyleKindName(EStyleKind kind);
bool StyleKindFromName(const std::string& name, EStyleKind& kind);

} // namespace stylewriter
