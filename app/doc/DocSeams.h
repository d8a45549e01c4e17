#pragma once
// Where the dialogs and commands that other parts of the program build join the document. Each
// seam stays empty until its part fills it at start-up, and its command shows disabled meanwhile.

#include <functional>
#include <string>

class CDBScheduleObj;
class CProject;
class CZemDoc;
class CZemItem;
class CZemNode;
class QWidget;

struct CZemDocSeams {
    // The Solution Manager run modally on the document; its result (1 or 12325 accept) and the
    // project chosen in it.
    std::function<int(CZemDoc& document, CProject& chosen)> solutionManager;
    // The log file dialog, run modally.
    std::function<void(CZemDoc& document)> logFile;
    // The network browse dialog, run modally.
    std::function<void(CZemDoc& document)> networkBrowse;
    // The Wizard command.
    std::function<void(CZemDoc& document)> wizard;

    // The sheets the editing commands run. The setup wizard sheet edits the item in place, on the
    // node, in a mode (0 add, 1 node properties, 2 item properties, 3 wizard), opening on the page
    // the index names and keeping the last active one there (the index may be null); the row is
    // its schedule page's, given before the run and read back after it. The one-page "Schedule"
    // sheet edits the row. Both return the sheet's result (1 or 12325 accepted).
    std::function<int(CZemItem& item, CZemNode* node, int mode, QWidget* parent, int* pageIndex,
        CDBScheduleObj& row)>
        wizardSheet;
    std::function<int(CDBScheduleObj& row, QWidget* parent)> scheduleSheet;
};

// The program's seams (one set for the process).
CZemDocSeams& ZemDocSeams();
