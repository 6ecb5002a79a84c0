#pragma once
// The important object picker of a free-text search: turns the popularity (or, on maps without
// extended capability 8, the size) of the candidates into a normalised importance, corrects it,
// and sets the priority bits (4 important, 2 locally relevant, 1 popular in the reference region)
// that lead the full free-text order.
#include <Engine/Searching/SearchDecoder.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>

class CSSearchEngine;

class CSImportantObjectPicker {
public:
    using TIter = pz::deque<TLocationData>::iterator;

    // One candidate: an iterator into the result deque (never into the reference list), stable
    // because the picker appends no records.
    struct TPrioritizedObj {
        TIter m_item;
        bool m_selected = false; // takes part in the current normalisation step
    };
    using TItems = pz::vector<TPrioritizedObj>;

    explicit CSImportantObjectPicker(CSSearchEngine* engine) : m_engine(engine) {}

    // The whole picking over [first, last) of the reference list; false when aborted (error 11).
    bool PickImportantObjects(TIter* first, TIter* last, unsigned globalCount, unsigned nearCount);

    bool SelectItemsFromList(TIter* first, TIter* last, TItems& items, unsigned& otherPopularity);
    bool SufficientMatches(TLocationData& record, const bool& strict);
    bool IsObjectNameInQuery(TLocationData& record);
    bool LoadGeometryInfo(TLocationData& record);
    bool AdjustImportantPois(TIter* first, TIter* last, TItems& items);
    bool PrepareObjectSurfaceInfo(TItems& items);
    bool SelectObjectsForGlobalNormalization(TItems& items);
    bool SelectObjectsForNormalization(TIter* first, TIter* last, TItems& items, unsigned& count,
                                       const char16_t* isoText);
    void UnselectDuplicateWikipedia(TItems& items, unsigned* count);
    bool GenerateNormalizedImportance(TItems& items, unsigned basePopularity);
    bool GetRefPositionIso(pz::StringW& isoText);
    // "[l4;l3;l2;l1;country;ISO]" into ";ISO]", or ";l1;country;ISO]" for the codes whose level 1
    // tells the region apart; false without "]", without ";" or with an empty result.
    static bool ExtractLocalAdmin(pz::StringW& text);
    // "[l4;l3;...]" into ";l3;...]"; false, text emptied, when levels 4 to 1 are empty or the
    // brackets are missing.
    bool ExtractLocalCity(pz::StringW& text);
    bool InheritAdminImportance(TItems& items);
    bool UpgradeExactMatches(TItems& items);
    bool DowngradeFuzzyResults(TItems& items);
    bool DowngradeForeignLangResults(TItems& items);
    bool DowngradeDistantObjects(TItems& items);
    bool FinalizeImportantObjList(TItems& items);
    void SelectLocallyRelevantAndPopularObjects(TIter* first, TIter* last, pz::StringW& isoText);
    bool TrimDistantPrioritizedObjects(TIter* first, TIter* last);

    // The priority level of a prioritised record (lower is stronger).
    static uint8 PriorityLevel(TLocationData& record);

    CSSearchEngine* m_engine;
    pz::StringW m_localCity;

private:
    // The run's abort flag (error 11 when set).
    bool Aborted();
    bool HasCapability8();
};
