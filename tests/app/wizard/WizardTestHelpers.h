#pragma once
// Small helpers of the wizard tests: a small fake network, finding tree items, and acting in a
// modal dialog that the code under test opens.

#include "GuiTest.h"

#include "support/FakeNetworkBrowser.h"
#include "ui/controls/ControlIds.h"
#include "ui/sheet/SheetHost.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

namespace quillon::test {

inline NetResource NetServer(const std::string& server)
{
    return {kResourceScopeGlobalNet, kResourceTypeAny, kResourceDisplayTypeServer,
        kResourceUsageContainer, "", "\\\\" + server, "", kNetworkProviderName};
}

inline NetResource NetShare(const std::string& server, const std::string& share)
{
    return {kResourceScopeGlobalNet, kResourceTypeDisk, kResourceDisplayTypeShare,
        kResourceUsageConnectable, "", "\\\\" + server + "\\" + share, "", kNetworkProviderName};
}

// Two servers, "alpha" with the shares "docs" and "music", "beta" with "backup".
inline void FillSmallNetwork(CFakeNetworkBrowser& network)
{
    network.listings[""] = {NetServer("alpha"), NetServer("beta")};
    network.listings["\\\\alpha"] = {NetShare("alpha", "docs"), NetShare("alpha", "music")};
    network.listings["\\\\beta"] = {NetShare("beta", "backup")};
}

inline QTreeWidgetItem* FindTreeItem(const QTreeWidget* tree, const QString& text)
{
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

// Once a modal dialog of class T is up, act runs in it (and must close it).
template <class T>
void InNextModal(std::function<void(T&)> act)
{
    QTimer::singleShot(0, [act] {
        WaitFor([] { return qobject_cast<T*>(QApplication::activeModalWidget()) != nullptr; });
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget()))
            act(*dialog);
    });
}

// Goes through a wizard's pages as a user does, noting the caption of each page it leaves.
struct WizardSteps {
    CSheetHost& sheet;
    std::vector<std::string> captions;

    CSheetPage* Page() const { return sheet.GetActivePage(); }
    QLineEdit* Edit(int id) const { return FindControl<QLineEdit>(Page(), id); }
    void Click(int id) const { FindControl<QAbstractButton>(Page(), id)->click(); }
    void Press(int buttonId)
    {
        captions.push_back(Page()->GetCaption().toStdString());
        FindControl<QPushButton>(&sheet, buttonId)->click();
    }
    void Next() { Press(ID_WIZNEXT); }
    void Finish() { Press(ID_WIZFINISH); }
};

} // namespace quillon::test
