#include <StyleWriter/StyleSchemaTable.h>

#include <initializer_list>

namespace stylewriter {

namespace {

using K = EStyleKind;

// The table as the format gives it, one row per line of types sharing a list.
TStyleSchemaTable Build()
{
    const auto nested = [](std::initializer_list<int> components) {
        std::vector<std::pair<int, K>> out;
        for (int c : components)
            out.emplace_back(c, K::Nested);
        return out;
    };
    std::vector<std::pair<std::vector<int>, std::vector<std::pair<int, K>>>> rows = {
        {{0}, nested({1, 3, 5, 98})},
        {{1}, nested({77})},
        {{2}, {{34, K::String}, {40, K::String}, {35, K::String}, {36, K::String}, {37, K::String}, {38, K::Bool}}},
        {{3}, nested({4})},
        {{4}, {{2, K::String}}},
        {{5}, {{7, K::Nested}, {77, K::UInt32}}},
        {{7}, {{1, K::UInt32}, {2, K::String}, {8, K::Nested}, {75, K::Nested}}},
        {{8}, nested({9})},
        {{9},
         {{1, K::UInt32}, {2, K::String}, {39, K::String}, {54, K::UInt32}, {40, K::String}, {19, K::Nested},
          {20, K::Nested}, {52, K::UInt32}, {53, K::UInt32}, {62, K::UInt32}, {73, K::Nested}, {67, K::UInt32},
          {93, K::Nested}, {97, K::Nested}, {75, K::UInt32}, {78, K::String}, {79, K::String}, {80, K::String},
          {81, K::String}}},
        {{21, 27, 31, 32, 35, 39, 92, 102}, nested({22})},
        {{24, 28}, nested({25})},
        {{29, 30}, nested({33})},
        {{36, 40, 44, 45, 46, 47, 59}, nested({37})},
        {{41}, nested({42})},
        {{48, 49}, nested({50})},
        {{52, 55, 56, 57, 58}, nested({53})},
        {{60, 61, 72, 101}, nested({68})},
        {{62, 63, 64, 65, 66, 67}, nested({70})},
        {{22}, {{23, K::Nested}, {57, K::UInt32}}},
        {{25}, {{26, K::Nested}, {57, K::UInt32}}},
        {{33}, {{34, K::Nested}, {57, K::UInt32}}},
        {{37}, {{38, K::Nested}, {57, K::UInt32}}},
        {{42}, {{43, K::Nested}, {57, K::UInt32}}},
        {{50}, {{51, K::Nested}, {57, K::UInt32}}},
        {{53}, {{54, K::Nested}, {57, K::UInt32}}},
        {{68}, {{69, K::Nested}, {57, K::UInt32}}},
        {{70}, {{71, K::Nested}, {57, K::UInt32}}},
        {{23}, {{1, K::UInt32}, {10, K::UInt32}}},
        {{26}, {{1, K::UInt32}, {11, K::Double}}},
        {{34}, {{1, K::UInt32}, {8, K::Double}}},
        {{38}, {{1, K::UInt32}, {55, K::Double}}},
        {{43}, {{1, K::UInt32}, {56, K::UInt32}}},
        {{51}, {{1, K::UInt32}, {58, K::Double}}},
        {{54}, {{1, K::UInt32}, {59, K::Double}}},
        {{69}, {{1, K::UInt32}, {60, K::UInt32}}},
        {{71}, {{1, K::UInt32}, {61, K::Bool}}},
        {{73}, {{74, K::Nested}, {63, K::String}}},
        {{74}, {{1, K::UInt32}, {63, K::String}, {64, K::String}, {65, K::Strings}}},
        {{75}, nested({76})},
        {{76}, {{1, K::UInt32}, {2, K::String}, {61, K::Bool}, {60, K::UInt32}}},
        {{77}, {{1, K::UInt32}, {2, K::String}, {2, K::Nested}}},
        {{93}, {{68, K::UInt32}, {69, K::String}, {94, K::Nested}, {96, K::String}}},
        {{94}, nested({95})},
        {{95}, {{1, K::UInt32}, {70, K::UInt32}, {71, K::String}, {72, K::String}}},
        {{97}, {{73, K::UInt32}, {74, K::UInt32}}},
        {{98}, nested({99})},
        {{99}, {{1, K::UInt32}, {59, K::Binary}}},
    };
    // Type 20, the paint properties: 34 nested kinds, a plain number, two more nested kinds.
    std::vector<std::pair<int, K>> paint = nested({21, 24, 27, 28, 29, 30, 31, 32, 36, 35, 40, 39, 41, 44, 45, 46,
                                                   47, 48, 49, 52, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66,
                                                   67, 72});
    paint.emplace_back(100, K::UInt32);
    paint.emplace_back(101, K::Nested);
    paint.emplace_back(102, K::Nested);
    rows.emplace_back(std::vector<int>{20}, paint);
    TStyleSchemaTable table;
    for (const auto& row : rows)
        for (int type : row.first) {
            std::vector<TStyleField>& list = table[type];
            for (const auto& f : row.second)
                list.push_back({int(list.size()) + 1, f.first, f.second});
        }
    return table;
}

} // namespace

const TStyleSchemaTable& StyleSchemaTable()
{
    static const TStyleSchemaTable table = Build();
    return table;
}

const std::vector<TStyleField>& StyleFieldsOf(int type)
{
    static const std::vector<TStyleField> none;
    const TStyleSchemaTable& table = StyleSchemaTable();
    const auto pos = table.find(type);
    return pos == table.end() ? none : pos->second;
}

const char* StyleKindName(EStyleKind kind)
{
    switch (kind) {
    case K::UInt32: return "uint32";
    case K::String: return "string";
    case K::Double: return "double";
    case K::Bool: return "bool";
    case K::Nested: return "nested";
    case K::Strings: return "strings";
    case K::Binary: return "binary";
    case K::UInt64: return "uint64";
    }
    return "?";
}

bool StyleKindFromName(const std::string& name, EStyleKind& kind)
{
    for (int k = 0; k <= 7; ++k)
        if (name == StyleKindName(static_cast<K>(k))) {
            kind = static_cast<K>(k);
            return true;
        }
    return false;
}

} // namespace stylewriter
