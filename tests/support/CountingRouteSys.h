/*
 * Answers route queries from public members that a test sets beforehand, and logs each call. An
 * overridden query first counts itself under its own name, then hands back its scripted value, so
 * a call that answers false is counted too. Segment queries also note the index they were asked
 * with, and the model and road queries append to a shared order log. The queries are const, so
 * counters and logs are mutable; they are plain containers without a lock.
 */
#pragma once
// A live route whose segment and instruction queries answer scripted values and count every call
// by name, so that the route API's objects can be checked to ask each item once. Texts are
// "<query> <index>" unless a test scripts them; everything else answers the scripted member.
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Engine/ApiImpl/RouteInstructionImpl.h>
#include <Engine/ApiImpl/TimeImpl.h>
#include <Engine/Navigation/RouteSys.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qortest {

class CountingRouteSys : public CRouteSys {
public:
    // Calls of query so far.
    int Calls(const std::string& query) const
    {
        // Looks the name up with find, so asking about a query that was never made adds no entry.
        // A misspelt name also reads as 0.
        const auto it = m_calls.find(query);
        return it == m_calls.end() ? 0 : it->second;
    }
    int TotalCalls() const
    {
        int total = 0;
        for (const auto& call : m_calls)
            total += call.second;
        return total;
    }
    // Clears the counters only; order and asked keep their entries, so a test that compares them
    // after a reset must clear them itself.
    void ResetCalls() { m_calls.clear(); }

    // Instructions.
    uint8 GetValidInstructions(unsigned) const override
    {
        Count("GetValidInstructions");
        return valid;
    }
    int GetInstructionIconIndex(unsigned instruction, int& roundaboutExit) const override
    {
        Count("GetInstructionIconIndex");
        // With writesExit false the caller's variable keeps the value it came in with, which shows
        // what the caller does when no exit is reported.
        if (writesExit)
            roundaboutExit = exitNumber;
        // The index is added so that instructions can be told apart: with the default icon,
        // instruction 2 answers 16012.
        return icon + int(instruction);
    }
    void GetAbstractGeometry(qorImpl::CAbstractGeometry& out, unsigned) const override
    {
        Count("GetAbstractGeometry");
        // GetRoadInfo logs "roads" in the same list, so a test can see which of the two was asked
        // first.
        order.push_back("model");
        out.Assign(model);
    }
    void GetSignpostDetails(qorImpl::CSignpostDetails& out, unsigned) const override
    {
        Count("GetSignpostDetails");
        out.Assign(signs, pz::StringW(u"DEU"));
    }
    void GetCountryCodeISO(pz::StringW& out, unsigned) const override
    {
        Count("GetCountryCodeISO");
        out = country;
    }
    bool GetTurnInstruction(pz::StringW& out, unsigned int index) const override
    {
        // Text returns nothing; the comma operator runs it and then yields true, whatever the
        // index.
        return Text("GetTurnInstruction", out, index), true;
    }
    void GetFollowRoadInstruction(pz::StringW& out, unsigned index) const override
    {
        Text("GetFollowRoadInstruction", out, index);
    }
    void GetSignpostInstruction(pz::StringW& out, unsigned index) const override
    {
        Text("GetSignpostInstruction", out, index);
    }
    bool GetEntryInfo(unsigned, pz::Vec3<int>& point, bool& isWaypoint, int& pathLink) const override
    {
        Count("GetEntryInfo");
        // The refusal comes before any write, so the caller's outputs stay untouched.
        if (!hasEntry)
            return false;
        point = entry;
        isWaypoint = false;
        pathLink = 0;
        return true;
    }
    int GetRoadInfo(qor::IList<qor::IRoadInfo>& list, unsigned) const override
    {
        Count("GetRoadInfo");
        order.push_back("roads");
        // Appends to whatever the list already holds. The result is 0 however many roads are
        // added.
        for (const qorImpl::TRoadInfo& road : roads)
            list.AppendItem(road);
        return 0;
    }
    // The comma operator counts first and then yields the flag. The same flag answers
    // IsCommonSegment.
    bool IsCommonInstruction(unsigned) const override { return Count("IsCommonInstruction"), common; }
    bool HasFerryConnections(int) const override { return Count("HasFerryConnections"), ferry; }
    bool HasTollRoads(int) const override { return Count("HasTollRoads"), toll; }
    TTimeDistance GetTimeDistanceToNextTurn(unsigned instruction) const override
    {
        // The second argument tags the query, 1 to 4 over the four time and distance queries, so
        // an answer taken from the wrong one shows in its numbers.
        return Td("GetTimeDistanceToNextTurn", 1, instruction);
    }
    TTimeDistance GetRemainingTravelTimeDistance(unsigned instruction) const override
    {
        return Td("GetRemainingTravelTimeDistance", 2, instruction);
    }
    TTimeDistance GetRemainingTravelTimeDistanceToNextWaypoint(unsigned instruction) const override
    {
        return Td("GetRemainingTravelTimeDistanceToNextWaypoint", 3, instruction);
    }
    TTimeDistance GetTraveledTimeDistance(unsigned instruction) const override
    {
        return Td("GetTraveledTimeDistance", 4, instruction);
    }
    bool GetPTInformationBase(int, qorImpl::CString& name, qorImpl::CString& platformCode, qorImpl::CTime& arrival,
                              qorImpl::CTime& departure, bool& wheelchair) const override
    {
        Count("GetPTInformationBase");
        if (!ptReady)
            return false;
        // The second argument is the text's length in characters and must be changed along with
        // the literal.
        name.Assign(u"Central", 7);
        platformCode.Assign(u"4b", 2);
        arrival.FromInt(1000);
        departure.FromInt(2000);
        wheelchair = true;
        return true;
    }

    // Segments.
    void GetWaypoints(qor::IList<qor::ILandmark>& list, int leg) const override
    {
        Count("GetWaypoints", leg);
        // Unlike the other queries, the answer comes from the base class; only the call and its
        // leg are recorded here.
        CRouteSys::GetWaypoints(list, leg);
    }
    bool PopulateSegmentInstructions(qor::IList<qor::IRouteInstruction>& list, unsigned leg) const override
    {
        Count("PopulateSegmentInstructions", leg);
        // The route must already be owned by a shared pointer here, so a test cannot keep it as a
        // plain local. The const_cast is needed because the query is const while the items take a
        // pointer to a mutable route.
        const pz::shared_ptr<CRouteSys> self = const_cast<CountingRouteSys*>(this)->shared_from_this();
        for (int i = 0; i < instructionCount; ++i) {
            qorImpl::CRouteInstruction item;
            // Numbering restarts at 0 for each leg: by default legs 0 and 1 both list instructions
            // 0, 1 and 2.
            item.SetValues(self, unsigned(i));
            list.AppendItem(item);
        }
        return true;
    }
    TTimeDistance GetDistanceToNextWaypoint(unsigned leg) const override
    {
        Count("GetDistanceToNextWaypoint", leg);
        return toNextWaypoint;
    }
    bool IsCommonSegment(unsigned first) const override { return Count("IsCommonSegment", first), common; }
    bool IsStationWalk(unsigned first) const override { return Count("IsStationWalk", first), stationWalk; }
    bool GetIsSignificant(unsigned first, bool& out) const override
    {
        Count("GetIsSignificant", first);
        out = significant;
        return true;
    }

    // The ride of every leg: its values numbered in the order the route hands them over.
    bool GetPTInformation(int first, qorImpl::CString& name, qorImpl::CString& shortName, qorImpl::CString& routeUrl,
                          qorImpl::CString& agencyName, qorImpl::CString& agencyPhone, qorImpl::CString& agencyUrl,
                          qorImpl::CString& agencyFareUrl, qorImpl::CString& lineFrom, qorImpl::CString& lineTowards,
                          qorImpl::CTime& arrival, int& arrivalDelay, qorImpl::CTime& departure, int& departureDelay,
                          bool& wheelchair, bool& bicycle, bool& staySameTransit, int& lineBlockId,
                          qor::Rgba& lineColor, qor::Rgba& lineTextColor, qor::ETransitType& transitType,
                          qor::ERealtimeStatus& realtimeStatus, qorImpl::CPTAlertList& alerts) const override
    {
        Count("GetPTInformation", first);
        // Returns before any output is written or any alert appended.
        if (!ptReady)
            return false;
        // Keeps the parameter order, which fixes the values: name becomes "t1", shortName "t2" and
        // lineTowards "t9". Reordering the entries changes what tests read.
        qorImpl::CString* texts[] = {&name,      &shortName,     &routeUrl, &agencyName, &agencyPhone,
                                     &agencyUrl, &agencyFareUrl, &lineFrom, &lineTowards};
        for (size_t i = 0; i < sizeof texts / sizeof texts[0]; ++i) {
            const std::string text = "t" + std::to_string(i + 1);
            texts[i]->Assign(text.c_str(), int(text.size()));
        }
        arrival.FromInt(10000);
        // The two delays differ in size and sign, so swapping them or losing the sign is noticed.
        arrivalDelay = 11;
        departure.FromInt(12000);
        departureDelay = -13;
        wheelchair = true;
        bicycle = false;
        staySameTransit = true;
        lineBlockId = 17;
        lineColor = qor::Rgba(1, 2, 3, 4);
        lineTextColor = qor::Rgba(5, 6, 7, 8);
        transitType = transit;
        realtimeStatus = realtime;
        // Each alert gets one URL, two header and three description translations; the unequal
        // counts reveal lists that were mixed up. Ownership moves into the output list.
        for (int a = 0; a < alertCount; ++a) {
            std::unique_ptr<qorImpl::CPTAlert> alert(new qorImpl::CPTAlert());
            qorImpl::CPTTranslation translation;
            translation.SetValues(qorImpl::CString(u"text", 4), qorImpl::CString(u"de", 2));
            alert->AppendUrlTranslation(translation);
            for (int k = 0; k < 2; ++k)
                alert->AppendHeaderTextTranslation(translation);
            for (int k = 0; k < 3; ++k)
                alert->AppendDescriptionTextTranslation(translation);
            alerts.Append(std::move(alert));
        }
        return true;
    }

    uint8 valid = 0;
    int icon = 16010;
    int exitNumber = -1;
    bool writesExit = true;
    qorImpl::CAbstractGeometry model;
    // Borrowed: the test keeps the object alive while the route may be asked for signposts.
    const IRDSigns* signs = nullptr;
    pz::StringW country = pz::StringW(u"DEU");
    // Keyed by query name and read by the three text queries; an entry replaces the text for every
    // index.
    std::map<std::string, pz::StringW> texts;
    bool hasEntry = true;
    pz::Vec3<int> entry = pz::Vec3<int>(0, 0, 0);
    std::vector<qorImpl::TRoadInfo> roads;
    bool common = false, ferry = false, toll = false, stationWalk = false, significant = false;
    // Gates both GetPTInformation and GetPTInformationBase.
    bool ptReady = true;
    qor::ETransitType transit = qor::ETT_Bus;
    qor::ERealtimeStatus realtime = qor::ERS_OnTime;
    int alertCount = 2;
    TTimeDistance toNextWaypoint;
    // The order of the model and road queries.
    mutable std::vector<std::string> order;
    // The index each query was last asked with (segment queries).
    mutable std::map<std::string, int64_t> asked;
    int instructionCount = 3;

private:
    void Count(const std::string& query) const { ++m_calls[query]; }
    // Keeps just the latest index per query. Instruction queries use the other overload and leave
    // no entry in asked.
    void Count(const std::string& query, int64_t index) const
    {
        Count(query);
        asked[query] = index;
    }
    void Text(const std::string& query, pz::StringW& out, unsigned index) const
    {
        Count(query);
        const auto it = texts.find(query);
        // Presence of the key decides, so a text scripted as empty is returned empty. Otherwise
        // index 2 of GetTurnInstruction gives "GetTurnInstruction 2"; widening char by char works
        // because the names are ASCII.
        const std::string text = it != texts.end() ? std::string() : query + " " + std::to_string(index);
        out = it != texts.end() ? it->second : pz::StringW(std::u16string(text.begin(), text.end()).c_str());
    }
    TTimeDistance Td(const std::string& query, uint32 tag, unsigned index) const
    {
        Count(query);
        TTimeDistance td;
        td.unrestrictedTime = tag;
        // Carries both query and instruction: tag 3 with index 5 gives time 3 and distance 305.
        // Indexes of 100 or more would run into the next tag's range.
        td.unrestrictedDistance = 100 * tag + index;
        td.restrictedBeginEndRatio = 0.5;
        return td;
    }

    mutable std::map<std::string, int> m_calls;
};

} // namespace qortest
