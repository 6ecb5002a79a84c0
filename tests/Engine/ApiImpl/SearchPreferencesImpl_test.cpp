// The search preferences an application passes with every search, and the guided address
// search's four settings.
#include "support/FakeSdkServices.h"
#include "support/PlatformFixture.h"
#include "support/StubPoiScheme.h"
#include "support/VtableSlot.h"
#include <Engine/ApiImpl/GuidedSearchPreferencesImpl.h>
#include <Engine/ApiImpl/SearchPreferencesImpl.h>
#include <Platform/IO/MemStream.h>

#include <gtest/gtest.h>
#include <string>
#include <type_traits>
#include <vector>

namespace {
namespace SearchPreferencesImpl_test {

using qorImpl::CGuidedSearchPreferences;
using qorImpl::CLandmarkStoresCollection;
using qorImpl::COverlayCollection;
using qorImpl::CSearchPreferences;
using qortest::SlotOf;

class SearchPreferences : public qortest::PlatformTest {};

// The downcast is unchecked, so it holds only for preferences whose collection really is a
// CLandmarkStoresCollection.
const CLandmarkStoresCollection& Stores(const CSearchPreferences& p)
{
    return static_cast<const CLandmarkStoresCollection&>(p.LandmarkStores());
}

TEST_F(SearchPreferences, NewPreferencesHoldTheirDefaults)
{
    // Being const, the object also makes the calls below pick the const overloads of the
    // collection getters.
    const CSearchPreferences p;
    const struct {
        const char* what;
        // Wide enough to hold the flags, counts and distances of the table in one type.
        long long value, expected;
    } cases[] = {
        {"exact match", p.ExactMatch(), false},
        {"max matches", p.MaxMatches(), 40},
        {"addresses mode", p.GetSearchAddressesMode(), 2},
        {"landmark stores", Stores(p).GetStoresCount(), 0},
        {"overlays", p.OverlayCollection().GetCount(), 0},
        {"free text length", p.TextFreeSearch().GetLength(), 0},
        {"coordinates x", p.GetCoordinates().x, 0},
        {"coordinates y", p.GetCoordinates().y, 0},
        {"threshold", p.GetThresholdDistance(), 0x7FFFFFFF},
        {"map POIs", p.SearchMapPOIs(), true},
        {"onboard only", p.GetSearchOnlyOnboard(), false},
        {"fuzzy", p.GetAllowFuzzyResults(), true},
        {"house-number estimation", p.GetEstimateMissingHouseNumbers(), true},
        {"reference point has coordinates", p.ReferencePoint().HasCoordinates(), false},
        {"reference count", p.GetRefCount(), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.what;
    // An unset reference point keeps 2147483647, the same number as the default threshold
    // 0x7FFFFFFF, as latitude and longitude, while its altitude is 0. A double holds that number
    // exactly, so comparing for equality works.
    EXPECT_EQ(p.ReferencePoint().GetLatitude(), 2147483647.0);
    EXPECT_EQ(p.ReferencePoint().GetLongitude(), 2147483647.0);
    EXPECT_EQ(p.ReferencePoint().GetAltitude(), 0.0);
}

TEST_F(SearchPreferences, SettersBoundMatchesAndIgnoreNegativeDistances)
{
    // Values below 1 are raised to 1 instead of being ignored: 0 and -5 both store 1, and 7 stays
    // 7.
    const struct {
        int set, stored;
    } matches[] = {{0, 1}, {-5, 1}, {1, 1}, {7, 7}};
    for (const auto& c : matches) {
        // A new object for each case: if the setter ignored a value, the default of 40 would show
        // up instead of an earlier case's result.
        CSearchPreferences p;
        p.SetMaxMatches(c.set);
        EXPECT_EQ(p.MaxMatches(), c.stored) << c.set;
    }
    CSearchPreferences p;
    p.SetThresholdDistance(5000);
    // A negative distance leaves the 5000 in place, whereas the 0 set below is a valid distance
    // and is stored.
    p.SetThresholdDistance(-1);
    EXPECT_EQ(p.GetThresholdDistance(), 5000);
    p.SetThresholdDistance(0);
    EXPECT_EQ(p.GetThresholdDistance(), 0);
}

TEST_F(SearchPreferences, AddressesByModeAndByTheKindOfSearch)
{
    enum { eDefault, eOn, eOff };
    // Mode 2 leaves the decision to the kind of search: the argument comes back unchanged, and the
    // call without one answers true. Modes 1 and 0 answer true and false whatever the argument is.
    const struct {
        int how, mode;
        bool any, kindWithout, kindWith;
    } cases[] = {
        {eDefault, 2, true, false, true},
        {eOn, 1, true, true, true},
        {eOff, 0, false, false, false},
    };
    for (const auto& c : cases) {
        CSearchPreferences p;
        // The setter leads to mode 1 or 0, so mode 2 is tested by not calling it at all.
        if (c.how != eDefault)
            p.SetSearchAddresses(c.how == eOn);
        EXPECT_EQ(p.GetSearchAddressesMode(), c.mode) << c.how;
        EXPECT_EQ(p.SearchAddresses(), c.any) << c.how;
        EXPECT_EQ(p.SearchAddresses(false), c.kindWithout) << c.how;
        EXPECT_EQ(p.SearchAddresses(true), c.kindWith) << c.how;
        CSearchPreferences copy;
        // Moves the copy away from the default first; otherwise the row for mode 2 would pass even
        // if nothing were copied.
        copy.SetSearchAddresses(false);
        copy.CopySearchAddressesFlag(p);
        EXPECT_EQ(copy.GetSearchAddressesMode(), c.mode) << c.how;
    }
}

// Records the reads Assign makes through the interface; its maximum is one the setter would
// never store.
class RecordingSource : public CSearchPreferences {
public:
    // SetMaxMatches would turn this 0 into 1, so a 0 in the target shows that Assign bypasses the
    // setter's bound.
    int MaxMatches() const override { return Read("MaxMatches", 0); }
    // This flag and the three below return the opposite of their defaults, so a value that Assign
    // failed to copy would be noticed.
    bool ExactMatch() const override { return Read("ExactMatch", true); }
    bool SearchMapPOIs() const override { return Read("SearchMapPOIs", false); }
    bool GetAllowFuzzyResults() const override { return Read("GetAllowFuzzyResults", false); }
    bool GetEstimateMissingHouseNumbers() const override { return Read("GetEstimateMissingHouseNumbers", false); }
    const qor::ILandmarkStoresCollection& LandmarkStores() const override
    {
        // Read takes and returns its value by copy. The reference wrapper keeps that copy from
        // being the collection itself, which would leave the getter returning a reference to a
        // temporary.
        return Read("LandmarkStores", std::cref(m_stores)).get();
    }
    const qor::IOverlayCollection& OverlayCollection() const override
    {
        return Read("OverlayCollection", std::cref(m_overlays)).get();
    }
    const qor::ICoordinates& ReferencePoint() const override
    {
        return Read("ReferencePoint", std::cref(m_point)).get();
    }

    // An entry without a manager: the copy shares what the source holds.
    class Overlays : public COverlayCollection {
    public:
        // Makes the collection non-empty without a real overlay manager: the entry carries an
        // empty manager pointer and a single category.
        void AddEntry(int category)
        {
            pz::set<int> categories;
            categories.insert(category);
            m_overlays.push_back(TEntry(COverlayManagerPtr(), categories));
        }
    };

    // Mutable because the recording happens inside const getters.
    mutable std::vector<std::string> m_reads;
    // The overridden getters hand out these members in place of the base class's own, so a test
    // fills them directly.
    CLandmarkStoresCollection m_stores;
    Overlays m_overlays;
    qorImpl::CCoordinates m_point{48.5, 11.25, 3.0};

private:
    // Notes the name of the getter and passes the value through unchanged.
    template <class T> T Read(const char* what, T value) const
    {
        m_reads.push_back(what);
        return value;
    }
};

TEST_F(SearchPreferences, AssignCopiesEveryValueInOrderWithoutTheSettersBounds)
{
    // Stores are borrowed from the SDK's manager: it holds the map POI store.
    qortest::PoiStoreMgr manager;
    // Declared after the manager and before both preferences, so on the way out the preferences go
    // first, then the registry, and the borrowed manager last.
    qortest::ScopedRegistry registry;
    registry.Lend(registry.m_pLandmarkStoreMgr, static_cast<qorImpl::CLandmarkStoreMgr*>(&manager));
    RecordingSource from;
    // The first store is taken with all its categories and the second with category 3 alone, which
    // is why the copy must contain 3 but not 4 of the second store.
    ASSERT_EQ(from.m_stores.AddAllStoreCategories(0x10000000), 0);
    ASSERT_EQ(from.m_stores.AddStoreCategoryId(0x18000000, 3), 0);
    from.m_overlays.AddEntry(4);
    // These five values have no recording getter. They are set on the base class and do not appear
    // in m_reads.
    from.SetSearchAddresses(false);
    from.SetTextFreeSearch(pz::StringW(u"coffee"));
    from.SetCoordinates(pz::Vec2<int>(-12, 34));
    from.SetThresholdDistance(2500);
    from.SetSearchOnlyOnboard(true);

    CSearchPreferences to;
    // Gives the target a value of its own, so the 0 expected below can only have come from the
    // source.
    to.SetMaxMatches(9);
    EXPECT_EQ(to.Assign(from), 0);
    const std::vector<std::string> order = {"ExactMatch",           "MaxMatches",
                                            "SearchMapPOIs",        "GetAllowFuzzyResults",
                                            "GetEstimateMissingHouseNumbers", "LandmarkStores",
                                            "OverlayCollection",    "ReferencePoint"};
    // The whole vector is compared, so an extra, repeated or reordered read fails as well as a
    // missing one.
    EXPECT_EQ(from.m_reads, order);

    EXPECT_TRUE(to.ExactMatch());
    EXPECT_EQ(to.MaxMatches(), 0) << "no lower bound";
    EXPECT_EQ(to.GetSearchAddressesMode(), 0);
    EXPECT_FALSE(to.SearchMapPOIs());
    EXPECT_FALSE(to.GetAllowFuzzyResults());
    EXPECT_FALSE(to.GetEstimateMissingHouseNumbers());
    EXPECT_EQ(Stores(to).GetStoresCount(), 2);
    EXPECT_TRUE(Stores(to).Contains(0x10000000));
    EXPECT_TRUE(Stores(to).Contains(0x18000000, 3));
    EXPECT_FALSE(Stores(to).Contains(0x18000000, 4));
    EXPECT_EQ(to.OverlayCollection().GetCount(), 1);
    // Wrapped in a string so that the characters are compared and not the pointers.
    EXPECT_EQ(std::u16string(to.TextFreeSearch().GetData()), u"coffee");
    EXPECT_EQ(to.GetCoordinates(), pz::Vec2<int>(-12, 34));
    EXPECT_EQ(to.GetThresholdDistance(), 2500);
    EXPECT_TRUE(to.GetSearchOnlyOnboard());
    EXPECT_EQ(to.ReferencePoint().GetLatitude(), 48.5);
    EXPECT_EQ(to.ReferencePoint().GetLongitude(), 11.25);
    EXPECT_EQ(to.ReferencePoint().GetAltitude(), 3.0);

    // Assigning new preferences brings every default back, the collections emptied.
    to.Assign(CSearchPreferences());
    EXPECT_EQ(to.MaxMatches(), 40);
    EXPECT_EQ(to.GetSearchAddressesMode(), 2);
    // The counts fall from 2 and 1 to 0, so Assign replaces the collections and does not add to
    // them.
    EXPECT_EQ(Stores(to).GetStoresCount(), 0);
    EXPECT_EQ(to.OverlayCollection().GetCount(), 0);
    EXPECT_EQ(to.TextFreeSearch().GetLength(), 0);
    EXPECT_FALSE(to.ReferencePoint().HasCoordinates());
}

TEST_F(SearchPreferences, AreNeitherStoredNorLoaded)
{
    CSearchPreferences p;
    p.SetMaxMatches(3);
    pz::BinMem out;
    EXPECT_FALSE(p.SaveTo(out));
    // The same refusal is checked through the const streaming interface, the way generic
    // serialization code would call it.
    EXPECT_FALSE(static_cast<const pz::IStreamSerializable&>(p).SaveTo(out));
    EXPECT_EQ(out.GetSize(), 0u);
    pz::BinMem in;
    const unsigned char bytes[] = {5, 0, 0, 0};
    in.Write(bytes, sizeof bytes);
    // Without going back to the start, a false from LoadFrom could simply mean that there was
    // nothing left to read.
    in.SeekStart();
    EXPECT_FALSE(p.LoadFrom(in));
    // The refused load leaves the 3 set at the top untouched.
    EXPECT_EQ(p.MaxMatches(), 3);
}

TEST_F(SearchPreferences, InterfaceSlotsKeepTheirOrder)
{
    using I = qor::ISearchPreferences;
    using Stores = qor::ILandmarkStoresCollection;
    using Overlays = qor::IOverlayCollection;
    // Code compiled against the interface calls its methods by their position in the virtual
    // table. Inserting, removing or moving a virtual method shifts the later ones, and such
    // callers would then reach the wrong method. The table covers slots 2 to 27 without a gap.
    const struct {
        // The rows for LandmarkStores and OverlayCollection need a cast, because the address of an
        // overloaded method is ambiguous until a target type selects the const or the non-const
        // one.
        std::size_t slot, expected;
        const char* name;
    } slots[] = {
        {SlotOf(&I::getPointerManagement), 2, "getPointerManagement"},
        {SlotOf(&I::Assign), 3, "Assign"},
        {SlotOf(&I::MaxMatches), 4, "MaxMatches"},
        {SlotOf(&I::SetMaxMatches), 5, "SetMaxMatches"},
        {SlotOf(&I::ExactMatch), 6, "ExactMatch"},
        {SlotOf(&I::SetExactMatch), 7, "SetExactMatch"},
        {SlotOf(&I::SearchAddresses), 8, "SearchAddresses"},
        {SlotOf(&I::SetSearchAddresses), 9, "SetSearchAddresses"},
        {SlotOf(&I::SearchMapPOIs), 10, "SearchMapPOIs"},
        {SlotOf(&I::SetSearchMapPOIs), 11, "SetSearchMapPOIs"},
        {SlotOf(static_cast<Stores& (I::*)()>(&I::LandmarkStores)), 12, "LandmarkStores"},
        {SlotOf(static_cast<const Stores& (I::*)() const>(&I::LandmarkStores)), 13, "LandmarkStores const"},
        {SlotOf(static_cast<Overlays& (I::*)()>(&I::OverlayCollection)), 14, "OverlayCollection"},
        {SlotOf(static_cast<const Overlays& (I::*)() const>(&I::OverlayCollection)), 15, "OverlayCollection const"},
        {SlotOf(&I::ReferencePoint), 16, "ReferencePoint"},
        {SlotOf(&I::SetReferencePoint), 17, "SetReferencePoint"},
        {SlotOf(&I::SetSearchOnlyOnboard), 18, "SetSearchOnlyOnboard"},
        {SlotOf(&I::GetSearchOnlyOnboard), 19, "GetSearchOnlyOnboard"},
        {SlotOf(&I::SetThresholdDistance), 20, "SetThresholdDistance"},
        {SlotOf(&I::GetThresholdDistance), 21, "GetThresholdDistance"},
        {SlotOf(&I::SetAllowFuzzyResults), 22, "SetAllowFuzzyResults"},
        {SlotOf(&I::GetAllowFuzzyResults), 23, "GetAllowFuzzyResults"},
        {SlotOf(&I::SetEstimateMissingHouseNumbers), 24, "SetEstimateMissingHouseNumbers"},
        {SlotOf(&I::GetEstimateMissingHouseNumbers), 25, "GetEstimateMissingHouseNumbers"},
        {SlotOf(&I::LoadFrom), 26, "LoadFrom"},
        {SlotOf(&I::SaveTo), 27, "SaveTo"},
    };
    for (const auto& s : slots)
        EXPECT_EQ(s.slot, s.expected) << s.name;
}

TEST_F(SearchPreferences, GuidedDefaultsAndSettersWithoutBounds)
{
    CGuidedSearchPreferences g;
    EXPECT_FALSE(g.GetSearchOnlyOnboard());
    EXPECT_EQ(g.GetMaximumMatches(), 40);
    EXPECT_TRUE(g.GetAutomaticLevelSkip());
    EXPECT_TRUE(g.GetAllowFuzzyResults());

    // The setters are called through the interface and the results read from the object, which
    // shows that both work on the same state.
    qor::IGuidedAddressSearchPreferences& i = g;
    i.SetMaximumMatches(-3);
    i.SetSearchOnlyOnboard(true);
    i.SetAutomaticLevelSkip(false);
    i.SetAllowFuzzyResults(false);
    // No lower bound applies here: -3 stays -3, while the general preferences would store 1.
    EXPECT_EQ(g.GetMaximumMatches(), -3);
    EXPECT_TRUE(g.GetSearchOnlyOnboard());
    EXPECT_FALSE(g.GetAutomaticLevelSkip());
    EXPECT_FALSE(g.GetAllowFuzzyResults());

    using G = qor::IGuidedAddressSearchPreferences;
    // The first method sits in slot 0 because no virtual destructor comes before it. The order is
    // not uniform: the getter precedes the setter for the maximum, and the setter comes first in
    // the other three pairs.
    EXPECT_EQ(SlotOf(&G::GetMaximumMatches), 0u);
    EXPECT_EQ(SlotOf(&G::SetMaximumMatches), 1u);
    EXPECT_EQ(SlotOf(&G::SetSearchOnlyOnboard), 2u);
    EXPECT_EQ(SlotOf(&G::GetSearchOnlyOnboard), 3u);
    EXPECT_EQ(SlotOf(&G::SetAutomaticLevelSkip), 4u);
    EXPECT_EQ(SlotOf(&G::GetAutomaticLevelSkip), 5u);
    EXPECT_EQ(SlotOf(&G::SetAllowFuzzyResults), 6u);
    EXPECT_EQ(SlotOf(&G::GetAllowFuzzyResults), 7u);
}

// The application holds the service's object through the interface, whose destructor is not
// virtual: deleting through it must not compile.
TEST_F(SearchPreferences, GuidedInterfaceCannotDeleteTheServicesObject)
{
    // The trait judges from outside the class. False for the interface and true for the
    // implementation below means that the interface's destructor exists but is out of reach for
    // its users.
    EXPECT_FALSE(std::is_destructible<qor::IGuidedAddressSearchPreferences>::value);
    // A virtual destructor declared ahead of the methods would also take up table slots and shift
    // the eight positions checked in the previous test.
    EXPECT_FALSE(std::has_virtual_destructor<qor::IGuidedAddressSearchPreferences>::value);
    EXPECT_TRUE(std::is_destructible<CGuidedSearchPreferences>::value);
}

} // namespace SearchPreferencesImpl_test
} // namespace
