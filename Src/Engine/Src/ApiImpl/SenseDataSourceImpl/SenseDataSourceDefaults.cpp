// The bodies the public data source interface gives every source: the configuration as texts
// over the source's own preferences.
#include <API/DataSource.h>

namespace qor::sense {

std::shared_ptr<std::map<String, String>> IDataSource::getConfiguration(EDataType kind) const
{
    auto configuration = std::make_shared<std::map<String, String>>();
    const SearchableParameterList preferences = getPreferences(kind);
    if (const IList<IParameter>* list = preferences.getConst())
        for (const Parameter& parameter : list->ToStd()) {
            if (!parameter.getConst())
                continue;
            String key;
            String value;
            if (IString* text = key.get())
                text->Assign(parameter->GetKey());
            if (IString* text = value.get())
                parameter->GetValueAsString(*text);
            (*configuration)[key] = value;
        }
    return configuration;
}

int IDataSource::setConfiguration(EDataType kind, std::shared_ptr<std::map<String, String>> configuration)
{
    List<Parameter> parameters;
    if (configuration)
        for (const auto& entry : *configuration)
            parameters.push_back(Parameter(entry.first, entry.second));
    return setPreferences(kind, parameters);
}

} // namespace qor::sense
