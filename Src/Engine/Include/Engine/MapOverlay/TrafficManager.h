#pragma once
// Stand-ins for the traffic manager and the traffic parameters until traffic lands here: no
// traffic service is checked, nothing is downloaded, no text depends on the language and there are
// no parameters to reload. Their owner replaces the bodies in this file; the clean-up of the
// traffic storage files is already whole.
namespace qorImpl {
class CMapView;
}

class CTrafficManager {
public:
    virtual ~CTrafficManager() = default;
    // Online: checks the traffic service URL; offline: cancels the downloads; both drop the data.
    virtual void InitOnlineMode(bool online) { (void)online; }
    // Shows the traffic overlay in the view, or takes it off (nothing is drawn here yet).
    virtual void AddToMapView(qorImpl::CMapView* view) { (void)view; }
    virtual void RemoveFromMapView(qorImpl::CMapView* view) { (void)view; }
    // Deletes every file "Traffic_*.vdb" of the folder: they belong to the map they were made for.
    static void ClearTrafficStorage(const char16_t* folder);
};

// The traffic parameters.
class CTrafficParams {
public:
    virtual ~CTrafficParams() = default;
    // Reads the parameters again (after a world map update).
    virtual void Reload() {}
};

// The traffic parameters singleton.
class CTrafficParamsEx : public CTrafficParams {
public:
    ~CTrafficParamsEx() override
    {
        if (Replacement() == this)
            Replacement() = nullptr;
    }
    static CTrafficParamsEx& Instance()
    {
        static CTrafficParamsEx parameters;
        CTrafficParamsEx* replacement = Replacement();
        return replacement ? *replacement : parameters;
    }
    // Resets the language-dependent texts.
    virtual void LanguageChanged() {}

protected:
    CTrafficParamsEx() = default;
    // A derived parameters object made this way is the instance while it lives.
    struct TReplace {
    };
    explicit CTrafficParamsEx(TReplace) { Replacement() = this; }

private:
    static CTrafficParamsEx*& Replacement()
    {
        static CTrafficParamsEx* replacement = nullptr;
        return replacement;
    }
};
