#pragma once
// Stand-in for the generic POI category mapping until landmarks land here: no category is mapped.
// Its owner replaces the bodies in this file.
namespace qorImpl {

class CGenericCategoriesMapping {
public:
    virtual ~CGenericCategoriesMapping() = default;
    // Builds the mapping (its names in the current language); false on failure.
    virtual bool Init() { return true; }
    // Empties the mapping.
    virtual void Reset() {}
};

} // namespace qorImpl
