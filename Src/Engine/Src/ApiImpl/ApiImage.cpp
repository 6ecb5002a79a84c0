#include <API/Image.h>

namespace qor {

Image::Image(int id)
{
    ISdk* sdk = SDKPtr;
    IIconDatabase* database = sdk ? sdk->IconDatabase() : nullptr;
    if (!database)
        return;
    IIcon* icon = nullptr;
    const int result = database->GetIconById(icon, static_cast<unsigned>(id));
    if (result < 0 && icon) {
        // A failure hands out no icon; one given anyway is not kept.
        icon->Release();
        icon = nullptr;
    }
    if (icon) {
        IIcon* def = m_ptr;
        m_ptr = icon;
        if (def)
            def->Release();
    }
    TypedApiError<int>::setError(result, true);
}

} // namespace qor
