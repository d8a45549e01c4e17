#pragma once
// Where the dialogs and commands that other parts of the program build join the document. Each
// seam stays empty until its part fills it at start-up, and its command shows disabled meanwhile.

#include <functional>
#include <string>

class CProject;
class CZemDoc;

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
};

// The program's seams (one set for the process).
CZemDocSeams& ZemDocSeams();
