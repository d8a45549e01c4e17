// The list helpers on real list widgets.

#include "GuiTest.h"

#include "ui/controls/ListHelpers.h"

#include <QPointer>
#include <QScrollBar>

#include <string>

class ListHelpersTest : public QObject {
    Q_OBJECT

private slots:
    // Each row runs one helper against three rows whose item data point to a, b and c, then checks
    // the return value, the row texts and the selection.
    void rowsAreFoundByTheirItemData()
    {
        // Only their addresses are used, as item data; absent is never attached to a row.
        int a = 0, b = 0, c = 0, absent = 0;
        enum Op { Find, Delete, Select, SetText };
        const struct {
            const char* name;
            Op op;
            const void* data;
            int result; // index, or 1/0 for TRUE/FALSE
            const char* rows; // the first column of every row afterwards
            int selected; // the selected row afterwards, -1 for none
        } table[] = {
            {"found", Find, &b, 1, "a b c", -1},
            {"the first of two", Find, &c, 2, "a b c", -1},
            {"not found", Find, &absent, -1, "a b c", -1},
            {"null pointer", Find, nullptr, -1, "a b c", -1},
            {"delete", Delete, &b, 1, "a c", -1},
            {"delete, not found", Delete, &absent, 0, "a b c", -1},
            {"select", Select, &c, 2, "a b c", 2},
            {"select, null", Select, nullptr, -1, "a b c", 0},
            {"set text", SetText, &a, 1, "A b c", -1},
            {"set text, not found", SetText, &absent, 0, "a b c", -1},
        };
        for (const auto& row : table) {
            // A new list for each row, so no deletion or selection carries over to the next.
            QTreeWidget list;
            list.setSelectionMode(QAbstractItemView::SingleSelection);
            for (const auto& [text, data] : {std::pair{"a", &a}, {"b", &b}, {"c", &c}}) {
                auto* item = new QTreeWidgetItem(&list, QStringList(text));
                quillon::SetItemDataPointer(item, data);
            }
            // For the select-null row, row 0 is preselected: the failing select returns -1 and
            // leaves that selection unchanged.
            if (row.op == Select && !row.data)
                list.topLevelItem(0)->setSelected(true);
            int result = 0;
            switch (row.op) {
            case Find: result = ListCtrlFindItemByData(&list, row.data); break;
            case Delete: result = ListCtrlDeleteItemByData(&list, row.data); break;
            case Select: result = ListCtrlSelectItemByData(&list, row.data); break;
            case SetText: result = ListCtrlSetItemTextByData(&list, row.data, "A"); break;
            }
            // Find and Select give an index or -1; Delete and SetText give 1 or 0.
            QVERIFY2(result == row.result, row.name);
            QStringList rows;
            for (int i = 0; i < list.topLevelItemCount(); ++i)
                rows << list.topLevelItem(i)->text(0);
            // Row texts joined by spaces, e.g. "a c" after b was deleted.
            QCOMPARE(rows.join(' '), QString(row.rows));
            const QList<QTreeWidgetItem*> selected = list.selectedItems();
            // Zero or one selected row, as the table says.
            QVERIFY2(selected.size() == (row.selected < 0 ? 0 : 1), row.name);
            if (row.selected >= 0)
                QCOMPARE(list.indexOfTopLevelItem(selected[0]), row.selected);
        }
        // A null list gives -1.
        QCOMPARE(ListCtrlFindItemByData(nullptr, &a), -1);
    }

    void selectingInAListOfOneSelectionReplacesTheOld()
    {
        int a = 0, b = 0;
        QTreeWidget list;
        list.setSelectionMode(QAbstractItemView::SingleSelection);
        quillon::SetItemDataPointer(new QTreeWidgetItem(&list, QStringList("a")), &a);
        quillon::SetItemDataPointer(new QTreeWidgetItem(&list, QStringList("b")), &b);
        // Selecting b after a must move the selection, not add to it.
        ListCtrlSelectItemByData(&list, &a);
        ListCtrlSelectItemByData(&list, &b);
        QCOMPARE(list.selectedItems().size(), 1);
        QCOMPARE(list.selectedItems()[0]->text(0), QString("b"));
    }

    void listBoxScrollsSidewaysOnlyWhenItMust()
    {
        QListWidget box;
        // 120 pixels wide, so the long item below cannot fit.
        box.resize(120, 100);
        box.addItem("short");
        box.show();
        ListBoxUpdateHorizontalExtent(&box);
        // A short item needs no sideways scrolling: the maximum stays 0.
        QCOMPARE(box.horizontalScrollBar()->maximum(), 0);
        box.addItem(QString("a very long line that cannot fit into one hundred and twenty pixels"));
        ListBoxUpdateHorizontalExtent(&box);
        // The long item gives the scroll bar a range.
        QVERIFY(box.horizontalScrollBar()->maximum() > 0);

        // Once the widget is deleted the QPointer reads null, so the helper receives nullptr; the
        // test only checks that it returns.
        QPointer<QListWidget> gone = new QListWidget();
        delete gone.data();
        ListBoxUpdateHorizontalExtent(gone); // nothing happens
    }
};

QUILLON_GUI_TEST(ListHelpersTest)
#include "ListHelpersTest.moc"
