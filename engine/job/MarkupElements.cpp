#include "engine/job/MarkupElements.h"

#include "model/core/Obj.h"
#include "model/core/StringTokenizer.h"

bool ReadMarkupElements(CObj& object, const std::string& markup)
{
    CStringTokenizer tokenizer(markup, true);
    std::string attributes;
    bool found = false;
    while (!tokenizer.IsEmpty()) {
        const std::string tag = tokenizer.GetNextTag();
        if (tag.empty())
            break;
        CStringTokenizer tagTokens(tag, true);
        const std::string word = tagTokens.GetNextToken(" \t\r\n");
        if (word.empty() || word[0] == '/')
            continue;
        attributes += " ";
        attributes += tagTokens.GetRemainder();
        found = true;
    }
    if (!found)
        return false;
    object.ParseAttributes(attributes);
    return true;
}
