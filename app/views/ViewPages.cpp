/*
 * Keeps a map from page id to page factory. SetViewPage adds a factory, or removes it when given
 * an empty one. MakeViewPage falls back to a default page when an id has no factory or its factory
 * returns null.
 */
#include "app/views/ViewPages.h"

#include "app/pages/FrmDefault.h"

#include <map>

namespace {

std::map<int, PageFactory>& Factories()
{
    static std::map<int, PageFactory> factories;
    return factories;
}

} // namespace

void SetViewPage(int pageId, PageFactory factory)
{
    if (factory)
        Factories()[pageId] = std::move(factory);
    else
        Factories().erase(pageId);
}

CMFCPageDlg* MakeViewPage(int pageId, CZemDoc* document, QWidget* parent)
{
    const auto found = Factories().find(pageId);
    if (found != Factories().end())
        if (CMFCPageDlg* page = found->second(document, parent))
            return page;
    return new CFrmDefault(parent);
}
