#pragma once
// Stand-ins for the traffic manager and the traffic parameters until traffic lands here: no
// traffic service is checked, nothing is downloaded and no text depends on the language. Their
// owner replaces the bodies in this file.
class CTrafficManager {
public:
    virtual ~CTrafficManager() = default;
    // Online: checks the traffic service URL; offline: cancels the downloads; both drop the data.
    virtual void InitOnlineMode(bool online) { (void)online; }
};

// The traffic parameters singleton.
class CTrafficParamsEx {
public:
    virtual ~CTrafficParamsEx()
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
