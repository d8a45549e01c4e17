#pragma once
// The process-wide state of a transfer run, shared by the runner, the sources and every data file:
// the engine that receives LogStatus rows, the stop request, the action of the running step, the
// last error code and the counts of errors, skipped and processed files. All start at zero. The
// indentation of log lines belongs here too; it lives in the model (GetLogDepth), where the log
// lines are made.
//
// Everything but the stop request and its reason is touched only by the thread of the run. They
// are written by whichever thread broadcasts the stop message and read by the run between blocks.

#include <atomic>
#include <set>
#include <string>

class IRunEngine;

// The LogStatus action of the running step.
enum RunAction {
    kActionNone = 0,
    kActionCopy = 1,
    kActionToZip = 2,
    kActionFtpTransfer = 3,
    kActionDelete = 4,
};

struct RunState {
    // Set by a statistics object made with an engine; cleared by that engine when it ends.
    static inline IRunEngine* BoundEngine = nullptr;
    static inline std::atomic<bool> StopRequested{false};
    // The stop request was made by the program's end (its window closed, or it was ended by a
    // signal, during the run), not by the user's Stop; set and cleared with the request.
    static inline std::atomic<bool> StopEndsProgram{false};
    static inline int CurrentAction = kActionNone;
    static inline int LastErrorCode = 0;
    static inline int ErrorCount = 0;
    static inline int SkippedCount = 0;
    static inline int ProcessedCount = 0;
    // The notes told once per run (ReportStatusOncePerRun), by their keys.
    static inline std::set<std::string> NotesGiven;
    // The last running number given to a statistics object; it only grows.
    static inline std::atomic<int> ListenerCounter{0};

    // What a run does as it starts: no stop request, no action, no last error, counts at 0, no
    // note told. They keep their values after the run, for the caller to read.
    static void ResetForRun();
    // Binds a non-null engine (a null one changes nothing).
    static void BindEngine(IRunEngine* engine);
    // Clears the binding when it is this engine's.
    static void UnbindEngine(const IRunEngine* engine);
};
