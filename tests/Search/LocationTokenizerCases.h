#pragma once
// Packed texts of map results with the fields the location tokenizer makes of them, one row per
// rule and edge case (the fuzz target of the tokenizer is seeded with the texts), and the
// translated strings the tokenizer asks for.
#include <ResourceWriter/TranslationsWriter.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

enum EPackedTextFlags { kPackedNoStrings = 1, kPackedOldContacts = 2, kPackedForcePoi = 4 };

struct TPackedTextCase {
    int kind;
    int flags;               // EPackedTextFlags
    const char16_t* text;
    const char* address;     // the non-empty address fields, "field=text|..."
    const char* contact;     // "type:value:name|..."; with old contacts the list began 2:old-web:W|1:old@:E
    const char* description; // English translated strings unless kPackedNoStrings
};

// The English texts the tokenizer asks for, in one translation "eng"; the nearby-street format is
// the caller's.
inline resourcewriter::TTranslations TokenizerTexts(const std::string& nearFormat)
{
    std::vector<std::pair<uint32_t, std::string>> texts = {
        {976152151u, "Roads"},   {2620617491u, "Cities"},  {3518342970u, "District/Community"},
        {960545418u, "Areas"},   {195855870u, "Country/Region"}, {1986451125u, "State/Province"},
        {3967087938u, "Phone"},  {1930388035u, "URL"},     {3957064560u, "Email"},
        {21278871u, nearFormat},
    };
    std::sort(texts.begin(), texts.end());
    resourcewriter::TTranslations r;
    resourcewriter::TTranslation eng{"eng", "English - British", {}};
    for (const auto& t : texts) {
        r.ids.push_back(t.first);
        eng.strings.push_back(t.second);
    }
    r.translations = {eng};
    return r;
}

inline const std::vector<TPackedTextCase>& PackedTextCases()
{
    static const std::vector<TPackedTextCase> cases = {
        // Streets: the brace block skipped, the number, the street before "[", the list.
        {0, kPackedOldContacts, u"{d}<12>Main St [a;b]", "5=Main St|6=12|8=a|9=b", "1:old@:E", "Roads"},
        {0, kPackedNoStrings, u"  <7>Elm\r(123) ", "5=Elm|6=7|7=123", "", ""},
        {0, 0, u"<>x", "5=<>x", "", "Roads"},                 // ">" counts from index 2 only
        {0, 0, u"<12", "5=<12", "", "Roads"},                 // without ">" the "<" stays
        {0, 0, u"{x}<", "5=<", "", "Roads"},                  // "<" as the last character
        {0, 0, u"{ab>}<c", "5=}<c", "", "Roads"},             // ">" before the "<": no number
        {0, 0, u"{", "5={", "", "Roads"},                     // a lone "{"
        {0, 0, u"Main\r(12", "5=Main", "", "Roads"},          // "(" without ")"
        {0, 0, u"Main (12)", "5=Main (12)", "", "Roads"},     // looked for after the street only
        {0, 0, u"Elm ]x[y", "5=Elm ]x", "", "Roads"},         // "]" before "["
        {0, 0, u"Elm [a]x(1", "5=Elm|9=a", "", "Roads"},
        {0, 0, u"Elm [a](9)", "5=Elm|7=9|9=a", "", "Roads"},
        {0, 0, u"Elm [a](", "5=Elm|9=a", "", "Roads"},
        // The list: 1 to 7 items, two as settlement and city.
        {0, 0, u"S[a]", "5=S|9=a", "", "Roads"},
        {0, 0, u"S[a;b;c]", "5=S|9=a|10=b|11=c", "", "Roads"},
        {0, 0, u"S[a;b;c;d]", "5=S|8=a|9=b|10=c|11=d", "", "Roads"},
        {0, 0, u"S[a;b;c;d;e]", "5=S|9=a|10=b|11=c|13=d|14=e", "", "Roads"},
        {0, 0, u"S[a;b;c;d; e ; f ]", "5=S|8=a|9=b|10=c|11=d|13=e|14=f", "", "Roads"},
        {0, 0, u"S[a;b;c;d;e;f;g]", "5=S|13=f|14=g", "", "Roads"},
        {0, 0, u"S[;b]", "5=S|9=b", "", "Roads"},
        // Postal areas: the code from index 0, the list only when not empty.
        {2, kPackedOldContacts, u"{b}12345[x;y]", "7={b}12345|8=x|9=y", "1:old@:E", "Areas"},
        {2, 0, u"12345", "7=12345", "", "Areas"},
        {2, 0, u"[a]", "9=a", "", "Areas"},
        {2, 0, u"123[a", "7=123", "", "Areas"},
        {2, 0, u"123[]", "7=123", "", "Areas"},
        {2, 0, u"{", "7={", "", "Areas"},
        // Cities, countries, states, counties: two items are city and county.
        {1, kPackedOldContacts, u"Springfield [Sangamon;Illinois]", "9=Sangamon|10=Illinois", "1:old@:E",
         "Cities/District/Community"},
        {1, 0, u"Springfield [;Sangamon]", "9=Springfield|10=Sangamon", "", "Cities/District/Community"},
        {1, kPackedNoStrings, u"Springfield [a]", "9=a", "", ""},
        {6, 0, u"Springfield", "", "", "State/Province"},
        {5, 0, u"[a;b]", "", "", "Country/Region"},           // "[" is looked for from index 1
        {1, 0, u"A [b", "", "", "Cities/District/Community"},
        {7, 0, u"{z}Cork[x]", "9=x", "", "County"},
        {7, 0, u"{z}Cork[]", "9=Cork", "", "County"},
        {5, 0, u"{", "", "", "Country/Region"},
        {1, kPackedForcePoi | kPackedOldContacts, u"Paris [a;b]\rMain St\rfree", "5=Main St|8=a|9=b", "1:old@:E",
         "Cities/District/Community"},
        {7, kPackedForcePoi | kPackedNoStrings, u"Cork\rMain\rTel:1", "5=Main", "0:1:Phone", ""},
        {8, kPackedOldContacts, u"Main St [a]", "", "2:old-web:W|1:old@:E", ""},
        {-1, 0, u"Main St [a]", "", "", ""},
        // Points of interest.
        {3, 0,
         u"Cafe [s;c;co;st;Country; cc ]\r<7> Main St\r(75001)\rTel:+33 1,ext 2\rWeb:www.x\rEmail:a@x\r"
         u"Ext:3:x;5:y;4:z\rFree line\rmore\rlines",
         "5=Main St|6=7|7=75001|8=s|9=c|10=co|11=st|13=Country|14=cc",
         "0:+33 1:Phone|2:www.x:URL|1:a@x:Email|3:x:Ext:|4:z:Ext:", "Free line more\rlines"},
        {4, 0, u"Cafe\rMain St <7>\rfree", "5=Main St|6=7", "", "free"},
        {3, 0, u"Cafe\r<7>\rfree", "6=7", "", "free"},                // "<7>" alone: no street
        {3, 0, u"Cafe\r(75001) Main St\rx", "7=75001", "", " Main St x"}, // cuts the street
        {3, 0, u"Cafe\rMain St\r(75001)", "5=Main St", "", ""},      // no CR after ")"
        {3, 0, u"Cafe\rMain St\r(75001)\rfree", "5=Main St|7=75001", "", "free"},
        {3, 0, u"Cafe\rMain (x) St\rfree", "5=Main (x) St", "", "free"}, // "(" not at a line start
        {3, 0, u"Cafe\rMain\r(750", "5=Main", "", "0"},              // "(" without ")"
        {3, 0, u"Cafe\r<7> Main St <2>\r(75001)\rfree", "1=2|5=Main St <2>|6=7|7=75001", "", "free"},
        {3, 0, u"Cafe\r<7> Main St <2>\rfree", "5=Main St <2>|6=7", "", " Main St <2> free"},
        {3, 0, u"Cafe\rMain\r<", "5=Main", "", ""},                  // "<" as the last character
        {3, 0, u"Cafe ]x[\rMain", "", "", "Main"},                  // "]" before "["
        {3, kPackedOldContacts, u"{", "", "1:old@:E", ""},                // a lone "{"
        {3, 0, u"{d}[a]\rMain", "9=a", "", "Main"},
        {3, kPackedOldContacts, u"Tel:123\rMain St\rTel:456", "5=Main St", "1:old@:E", "Tel:456"},
        {3, kPackedOldContacts, u"Cafe\rMain\rTel:1,2\rfree", "5=Main", "0:1:Phone|1:old@:E", "free"},
        {3, 0, u"Cafe\rMain\rTel:\r555\rfree", "5=Main", "0:\r555:Phone", "free"},
        {3, kPackedOldContacts, u"Cafe\rMain\rTel:", "5=Main", "1:old@:E", ""}, // a keyword at the very end
        {3, 0, u"Cafe [a]\rTel:1\rMain St\rfree", "9=a", "0:1:Phone", "Main St free"},
        {3, 0, u"Cafe\rMain\rEmail:a@x\rWeb:w", "5=Main", "2:w:URL|1:a@x:Email", "Web:w"},
        {3, 0, u"Cafe\rMain\rExt:3x;4:a:b;:c;04:d;3:", "5=Main", "4:a:b:Ext:|4:d:Ext:|3::Ext:", ""},
        {3, 0, u"Cafe\rMain\rWeb:", "5=Main", "", ""},
        {3, 0, u"Cafe\rMain St\rNear:Elm St", "5=Near Elm St", "", ""},
        {3, kPackedNoStrings, u"Cafe\rMain St\rNear:Elm St\rTel:1\rWeb:w\rEmail:e", "5=Main St",
         "0:1:Phone|2:w:URL|1:e:Email", "Tel:1 Web:w\rEmail:e"}, // the free text follows the last keyword looked for
    };
    return cases;
}

} // namespace qortest
