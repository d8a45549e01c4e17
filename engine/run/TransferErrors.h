#pragma once
// The transfer error codes, their fixed texts and which of them stop a run at once.

#include <string>

enum TransferError {
    kErrAbortedByUser = 1,
    kErrTooManyErrors = 2,
    kErrAddToZip = 3,
    kErrCopyFile = 4,
    kErrCreateDestFolder = 5,
    kErrFtp = 6,
    kErrException = 7,
    kErrReadAccess = 8,
    kErrWriteAccess = 9,
    kErrUnknown = 10,
    kErrConnect = 11,
};

// The code's text; "Unknown error" for a code outside the table.
std::string TransferErrorText(int code);
// TRUE for the codes after which a run goes no further: 1, 5, 6, 7, 9 and 11.
bool StopsRunAtOnce(int code);
// More errors than this stop a run whatever their codes.
constexpr int kMaxRunErrors = 20;
