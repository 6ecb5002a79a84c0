// The final order of address results: the stage chooses the keys, the free-text road is left to
// the weight order, and the heap sort moves whole records.
#include "Search/ResultListFixture.h"

using namespace qortest;
using namespace sresult;

namespace {

// Puts hand-made records into the result list under a chosen search kind and stage, runs
// SortResults on them and compares the order that comes out. Stage() has to precede the sort,
// because the flags it writes to the engine decide which keys are compared. The address tests read
// the sorted records themselves, while the free-text test sets the engine directly and compares
// the reference order beside the unchanged records.
class AddressOrderTest : public ResultListTest {
protected:
    // An address run at the given stage flags.
    void Stage(uint16 flags)
    {
        Mode(2);
        m_pEngine->m_objectClasses = flags;
    }
};

} // namespace

TEST_F(AddressOrderTest, HousesByNumberThenQueryNumberThenNameThenRankDescending)
{
    Stage(0x4000);
    struct H {
        const char16_t* name;
        uint32 number;
        uint8 matched;
        uint8 rank;
    };
    // Texts that sort the other way round: the number decides, not the text.
    const H houses[] = {{u"12 Main", 12, 0, 5}, {u"100 Main", 100, 0, 5}, {u"2 Main", 2, 0, 5},
                        {u"12a Main", 12, 1, 5}, {u"12 Main", 12, 0, 9}, {u"12 Alley", 12, 0, 5}};
    // The number travels in m_itemId. Of the four records with 12, "12a Main" leads through its
    // matched value 1, then Alley comes before Main, and rank 9 settles the two equal names.
    for (const H& h : houses) {
        Rec r;
        r.name = h.name;
        r.rank = h.rank;
        TLocationData& d = Add(r);
        d.m_itemId = h.number;
        MatchedComponents(d) = h.matched;
    }
    m_pResults->SortResults(Recs());
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"2 Main", u"12a Main", u"12 Alley", u"12 Main", u"12 Main",
                                                   u"100 Main"}));
    EXPECT_EQ(Rank(Recs()[3]), 9) << "equal numbers and names: the higher rank first";
    EXPECT_EQ(Recs()[0].m_itemId, 2u) << "records move whole";
}

TEST_F(AddressOrderTest, StageChoosesTheKeys)
{
    // Two records that the house keys and the name keys order differently.
    auto fill = [this] {
        Recs().clear();
        Rec r;
        r.name = u"Zwickau";
        r.type = 2;
        // With equal types, item ids 1 and 2 put Zwickau first while the names put Aachen first,
        // so the first record tells which keys were used.
        Add(r).m_itemId = 1;
        r.name = u"Aachen";
        Add(r).m_itemId = 2;
    };
    struct Case {
        uint16 flags;
        const char16_t* first;
    };
    // 0xC000 holds both stage bits and still takes the house keys; with neither bit the name keys
    // apply.
    const Case cases[] = {{0x4000, u"Zwickau"}, {0xC000, u"Zwickau"}, {0x8000, u"Aachen"}, {0, u"Aachen"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Stage(c.flags);
        fill();
        m_pResults->SortResults(Recs());
        EXPECT_EQ(std::u16string(Recs()[0].m_Name.GetString()), c.first);
    }
}

TEST_F(AddressOrderTest, NamesExactFirstThenTypeThenCodeUnits)
{
    for (uint16 flags : {uint16(0x8000), uint16(0)}) {
        SCOPED_TRACE(flags);
        Stage(flags);
        Recs().clear();
        struct N {
            const char16_t* name;
            uint8 type;
            uint8 fuzzy;
        };
        // Berg (type 1), Zwickau and zeta (2) and Alpha (3) are exact and lead; Abc and Aachen
        // follow by type. Zwickau precedes zeta because a capital Z has the smaller code unit.
        const N names[] = {{u"Aachen", 2, 1}, {u"zeta", 2, 0}, {u"Zwickau", 2, 0}, {u"Berg", 1, 0},
                           {u"Alpha", 3, 0}, {u"Abc", 1, 1}};
        for (const N& n : names) {
            Rec r;
            r.name = n.name;
            r.type = n.type;
            FuzzyMatch(Add(r)) = n.fuzzy;
        }
        m_pResults->SortResults(Recs());
        EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Berg", u"Zwickau", u"zeta", u"Alpha", u"Abc", u"Aachen"}));
    }
}

TEST_F(AddressOrderTest, FreeTextModeOrdersTheReferencesAndLeavesTheRecords)
{
    Mode(1);
    m_pEngine->m_objectClasses = 0x4000;
    Rec r;
    r.name = u"Far";
    r.distance = 9000;
    Add(r).m_itemId = 1;
    r.name = u"Near";
    r.distance = 10;
    Add(r).m_itemId = 2;
    Refs();
    m_pResults->SortResults(Recs());
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Far", u"Near"}));
    EXPECT_EQ(Order(), (std::vector<std::u16string>{u"Near", u"Far"}));
}
