// "Network": the tree over the program's network root, listed lazily and once per run, and OK for
// a disk share only.

#include "GuiTest.h"
#include "WizardTestHelpers.h"
#include "WizardTestUi.h"

#include "app/wizard/NetworkBrowseDlg.h"
#include "model/tree/NetworkNode.h"
#include "ui/controls/ControlIds.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

using quillon::FindControl;
using quillon::test::FindTreeItem;

namespace {

// Shows the dialog on construction and finds its tree, selection label and OK button by control
// id.
struct Shown {
    Shown() { dialog.show(); }
    QTreeWidget* Tree() const { return FindControl<QTreeWidget>(&dialog, CNetworkBrowseDlg::IDC_TREE); }
    QString Selection() const
    {
        return FindControl<QLabel>(&dialog, CNetworkBrowseDlg::IDC_SELECTION)->text();
    }
    bool OkEnabled() const { return FindControl<QPushButton>(&dialog, quillon::kIdOk)->isEnabled(); }
    // Selecting an item by its text is what makes the dialog list that node's children, which the
    // tests check through the fake browser's calls.
    void Select(const QString& text) const { Tree()->setCurrentItem(FindTreeItem(Tree(), text)); }
    // Texts of an item's direct children; an item not found gives an empty list, since the loop
    // tests the pointer first.
    QStringList Children(const QString& text) const
    {
        QStringList names;
        QTreeWidgetItem* item = FindTreeItem(Tree(), text);
        for (int i = 0; item && i < item->childCount(); ++i)
            names << item->child(i)->text(0);
        return names;
    }

    // Constructed before the constructor body runs, so show() acts on a built dialog.
    CNetworkBrowseDlg dialog;
};

} // namespace

class NetworkBrowseDlgTest : public QObject {
    Q_OBJECT
private slots:
    // The network root outlives any one dialog, so each test deletes it to begin with nothing
    // listed.
    void cleanup() { CNetworkBrowseDlg::DeleteNetworkRoot(); }
    void FirstOpeningListsTheFirstLevelOnce();
    void ServerGainsItsSharesOnFirstSelection();
    void ReopeningListsNothingAgain();
    void ShareEnablesOk();
    void CancelChangesNothing();
    void EmptyNetworkShowsTheRootAlone();
    void NamesAreShownWithTheirControlCharactersEscaped();
};

void NetworkBrowseDlgTest::FirstOpeningListsTheFirstLevelOnce()
{
    quillon::CFakeNetworkBrowser network;
    quillon::test::FillSmallNetwork(network);
    QVERIFY(!CNetworkBrowseDlg::GetNetworkRoot());
    Shown shown;
    QCOMPARE(shown.dialog.windowTitle(), QString("Network"));
    // calls records each path the fake browser was asked to list; opening asks only for the empty
    // path, the top level.
    QCOMPARE(network.calls, std::vector<std::string>({""}));
    QCOMPARE(shown.Tree()->topLevelItemCount(), 1);
    QTreeWidgetItem* root = shown.Tree()->topLevelItem(0);
    QCOMPARE(root->text(0), QString("Networrk"));
    QVERIFY(root->isExpanded());
    QCOMPARE(shown.Children("Networrk"), QStringList({"alpha", "beta"}));
    // Nothing is selected yet, so OK is off and the selection label is empty.
    QVERIFY(!shown.OkEnabled());
    QCOMPARE(shown.Selection(), QString());
}

void NetworkBrowseDlgTest::ServerGainsItsSharesOnFirstSelection()
{
    quillon::CFakeNetworkBrowser network;
    quillon::test::FillSmallNetwork(network);
    Shown shown;
    shown.Select("alpha");
    QCOMPARE(shown.Children("alpha"), QStringList({"docs", "music"}));
    // A server is listed by its UNC path, two backslashes then the name; each backslash is doubled
    // in the C++ literal.
    QCOMPARE(network.calls, std::vector<std::string>({"", "\\\\alpha"}));
    QCOMPARE(shown.Selection(), QString("\\\\alpha"));
    QVERIFY(!shown.OkEnabled());
    // Selected again: not listed again.
    shown.Select("beta");
    shown.Select("alpha");
    QCOMPARE(shown.Children("alpha"), QStringList({"docs", "music"}));
    // beta was listed on its first selection and alpha was not listed again, so each node is
    // listed at most once.
    QCOMPARE(network.calls, std::vector<std::string>({"", "\\\\alpha", "\\\\beta"}));
    // The root leaves OK disabled too.
    shown.Select("Networrk");
    QVERIFY(!shown.OkEnabled());
}

void NetworkBrowseDlgTest::ReopeningListsNothingAgain()
{
    quillon::CFakeNetworkBrowser network;
    quillon::test::FillSmallNetwork(network);
    {
        Shown first;
        first.Select("alpha");
    }
    // The first dialog is gone by here, but what it listed stays under the kept root.
    const std::vector<std::string> calls = network.calls;
    Shown second;
    // No new listing: the second dialog rebuilds its tree from the kept root, with alpha's shares,
    // while beta, never selected, has no children.
    QCOMPARE(network.calls, calls);
    QCOMPARE(second.Children("Networrk"), QStringList({"alpha", "beta"}));
    QCOMPARE(second.Children("alpha"), QStringList({"docs", "music"}));
    QCOMPARE(second.Children("beta"), QStringList());
    QVERIFY(!second.OkEnabled());
}

void NetworkBrowseDlgTest::ShareEnablesOk()
{
    quillon::CFakeNetworkBrowser network;
    quillon::test::FillSmallNetwork(network);
    Shown shown;
    shown.Select("alpha");
    shown.Select("music");
    // A share's path is the server's path, a backslash, then the share name; only a share enables
    // OK, and clicking it accepts the dialog and keeps that path.
    QCOMPARE(shown.Selection(), QString("\\\\alpha\\music"));
    QVERIFY(shown.OkEnabled());
    FindControl<QPushButton>(&shown.dialog, quillon::kIdOk)->click();
    QCOMPARE(shown.dialog.result(), int(QDialog::Accepted));
    QCOMPARE(shown.dialog.GetSelectedRemoteName(), std::string("\\\\alpha\\music"));
}

void NetworkBrowseDlgTest::CancelChangesNothing()
{
    quillon::CFakeNetworkBrowser network;
    quillon::test::FillSmallNetwork(network);
    CNetworkBrowseDlg dialog;
    const int result = quillon::test::RunModal(dialog, [&] { return dialog.DoModal(); },
        [&] { FindControl<QPushButton>(&dialog, quillon::kIdCancel)->click(); });
    // Cancel through DoModal returns the cancel id itself, and no remote name is kept.
    QCOMPARE(result, int(quillon::kIdCancel));
    QCOMPARE(dialog.GetSelectedRemoteName(), std::string());
}

void NetworkBrowseDlgTest::EmptyNetworkShowsTheRootAlone()
{
    quillon::CFakeNetworkBrowser network; // lists nothing
    Shown shown;
    // With nothing listed, the root is still the single top-level item, without children, and
    // selecting it leaves OK off.
    QCOMPARE(shown.Tree()->topLevelItemCount(), 1);
    QCOMPARE(shown.Children("Networrk"), QStringList());
    shown.Select("Networrk");
    QVERIFY(!shown.OkEnabled());
}

void NetworkBrowseDlgTest::NamesAreShownWithTheirControlCharactersEscaped()
{
    // A server offering shares named with a line break and a terminal's escape: the tree and the
    // selection show them as the log writes them; OK hands on the share's own name.
    quillon::CFakeNetworkBrowser network;
    // The fake's listings are keyed by the path asked for, as calls records it.
    network.listings[""] = {quillon::test::NetServer("alpha")};
    network.listings["\\\\alpha"] = {quillon::test::NetShare("alpha", "line\nbreak"),
        quillon::test::NetShare("alpha", "esc\x1b[31mred")};
    Shown shown;
    shown.Select("alpha");
    // Each pair is a share's real name and the text expected on screen, with the line break shown
    // as \n and the escape byte as \x1b.
    const std::pair<QString, QString> shares[] = {
        {"line\nbreak", "line\\nbreak"}, {"esc\x1b[31mred", "esc\\x1b[31mred"}};
    for (const auto& [name, text] : shares) {
        QTreeWidgetItem* item = FindTreeItem(shown.Tree(), name);
        QVERIFY(item);
        // ShownText reads what the tree renders for that index, while FindTreeItem matched the
        // item by its raw name.
        QCOMPARE(quillon::test::ShownText(shown.Tree(), shown.Tree()->indexFromItem(item)), text);
        shown.Select(name);
        QCOMPARE(shown.Selection(), "\\\\alpha\\" + text);
    }
    shown.Select("line\nbreak");
    FindControl<QPushButton>(&shown.dialog, quillon::kIdOk)->click();
    // OK hands back the raw name, line break included, not the escaped text.
    QCOMPARE(shown.dialog.GetSelectedRemoteName(), std::string("\\\\alpha\\line\nbreak"));
}

QUILLON_GUI_TEST(NetworkBrowseDlgTest)
#include "NetworkBrowseDlgTest.moc"
