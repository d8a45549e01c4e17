/*
 * Maps each transfer error code to its fixed text and to whether it ends a run at once, through
 * one linear search of a constant table; a code absent from the table gets the "Unknown error"
 * text and never stops a run.
 */
#include "engine/run/TransferErrors.h"

namespace {

struct ErrorKind {
    int code;
    const char* text;
    bool stopsRun;
};

// The texts are shown and logged as they stand.
constexpr ErrorKind kErrors[] = {
    {kErrAbortedByUser, "Aborted by user", true},
    {kErrTooManyErrors, "Too mach errors", false},
    {kErrAddToZip, "Fail add to zip file", false},
    {kErrCopyFile, "Copy file error", false},
    {kErrCreateDestFolder, "Cannot create dest folder", true},
    {kErrFtp, "Ftp error", true},
    {kErrException, "Exception error", true},
    {kErrReadAccess, "Read access error", false},
    {kErrWriteAccess, "Write access error", true},
    {kErrUnknown, "Unknown error", false},
    {kErrConnect, "Connect error", true},
};

// Returns the row with the code, or null when no row has it.
const ErrorKind* Find(int code)
{
    for (const ErrorKind& kind : kErrors) {
        if (kind.code == code)
            return &kind;
    }
    return nullptr;
}

} // namespace

std::string TransferErrorText(int code)
{
    const ErrorKind* kind = Find(code);
    return kind ? kind->text : "Unknown error";
}

bool StopsRunAtOnce(int code)
{
    const ErrorKind* kind = Find(code);
    return kind && kind->stopsRun;
}
