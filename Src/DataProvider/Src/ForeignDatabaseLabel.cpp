#include <DataProvider/ForeignDatabaseData.h>
#include <DataProvider/LabelExpression.h>

#include "LabelPiece.h"

namespace dp {

using CFdwData = CFdwDataSource::CFdwDataTile::CFdwData;

void CFdwData::GetPair(size_t i, pz::StringA& key, pz::StringA& value) const
{
    GetKeyValueString(m_feature.keyOffsets[i], key);
    if (i < m_feature.valueOffsets.size())
        GetKeyValueString(m_feature.valueOffsets[i], value);
    else
        value.Empty();
}

bool CFdwData::UpdateLabelText(const pz::StringA& expression) const
{
    if (!m_labelText.IsEmpty() || expression.IsEmpty())
        return true;
    const CLabelExpression::TResolver resolver = [this](pz::StringA& value, const pz::StringA& name) {
        for (size_t i = 0; i < m_feature.keyOffsets.size(); ++i) {
            pz::StringA key, text;
            GetPair(i, key, text);
            // Byte for byte: the keys are UTF-8 as the expression is.
            if (!text.IsEmpty() && key.GetLength() == name.GetLength() && key.Compare(name.GetPtr()) == 0) {
                value = text;
                return true;
            }
        }
        return false;
    };
    pz::StringA result;
    CLabelExpression().ParseLabelExpression(result, expression, resolver);
    if (!result.IsEmpty())
        m_labelText = pz::StringW(result);
    return true;
}

bool CFdwData::UpdateLabelText(const pz::vector<TLabelText>& rules) const
{
    if (!m_labelText.IsEmpty() || rules.empty())
        return true;
    const size_t pairs = m_feature.keyOffsets.size();
    pz::StringW text;
    bool done = false;
    for (const TLabelText& rule : rules) {
        if (rule.m_text1.IsEmpty()) {
            // An empty literal adds nothing and ends nothing.
            if (!rule.m_text2.IsEmpty()) {
                text += rule.m_text2.GetPtr();
                done = rule.m_concatenate == 0;
            }
        } else {
            for (size_t i = 0; i < pairs && !done; ++i) {
                pz::StringA key, value;
                GetPair(i, key, value);
                if (value.IsEmpty() || pz::StringW(key).Compare(rule.m_text1.GetPtr()) != 0)
                    continue;
                text += LabelPiece(rule.m_partKind != 0, key, value).GetPtr();
                done = rule.m_concatenate == 0;
            }
        }
        if (done)
            break;
    }
    if (rules[0].m_concatenate == 0 && pairs > 0 && text.IsEmpty()) {
        pz::StringA key, value;
        GetPair(0, key, value);
        if (!value.IsEmpty())
            text += LabelPiece(rules[0].m_partKind != 0, key, value).GetPtr();
    }
    // Appended as they are: no formatting step, so a "%" stays a "%".
    if (!text.IsEmpty())
        m_labelText = text;
    return true;
}

} // namespace dp
