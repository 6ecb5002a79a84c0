#pragma once
// Stand-in for the generic POI category mapping until landmarks land here: no category is mapped.
// Its owner replaces the bodies in this file.
#include <API/GenericCategoriesMapping.h>
#include <API/LandmarkCategory.h>
#include <API/List.h>

namespace qorImpl {

class CGenericCategoriesMapping : public qor::IGenericCategoriesMapping {
public:
    virtual ~CGenericCategoriesMapping() = default;
    // Builds the mapping (its names in the current language); false on failure.
    virtual bool Init() { return true; }
    // Empties the mapping.
    virtual void Reset() {}
    // The generic category of a POI category id; 0 while nothing is mapped.
    virtual unsigned int GetMappedCategory(int id) { return (void)id, 0; }
    // The generic categories; null when the mapping cannot be built (none while nothing is mapped).
    virtual const qor::IList<qor::ILandmarkCategory>* GetCategories() { return nullptr; }
    // The generic category of exactly that id, or null.
    virtual const qor::ILandmarkCategory* GetCategory(int id) { return (void)id, nullptr; }
};

} // namespace qorImpl
