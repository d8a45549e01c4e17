#pragma once
// Which transfer step an operation runs and which kind of source each of its ends is, chosen by
// the kinds of its two points and the Compress bit of its transform; and how the records that
// bracket the step name it.
//
// The ends plug in here: MakeTransferEnd builds their sources, and the runner's RunStep calls
// their steps.

#include <memory>

class CSource;
class CZemItem;

enum class TransferStep { kNone, kCopyFiles, kCompressFiles, kAddFilesToZip, kFtpTransfer };

// The source class of one end.
enum class TransferEnd { kLocal, kLocalZip, kFtp };

// What follows the step's text in its Begin and End records.
enum class StepSubject {
    kNothing,        // an empty text
    kSourceRootFile, // a file record of the from-end's source root
    kArchiveFile,    // a file record of the archive, the to-end's destination root
    kFromHost,       // the host address of the from-point's login
    kToHost,         // the host address of the to-point's login
};

struct TransferChoice {
    TransferStep step = TransferStep::kNone;
    TransferEnd from = TransferEnd::kLocal;
    TransferEnd to = TransferEnd::kLocal;
    const char* text = "";
    StepSubject subject = StepSubject::kNothing;
};

// The row of the table for the point kinds (CTansPoint kinds) and the Compress bit; a step of
// kNone for the pairs that do nothing.
TransferChoice ChooseTransfer(int fromKind, int toKind, bool compress);

// The source for one end of the operation.
std::unique_ptr<CSource> MakeTransferEnd(TransferEnd end, const CZemItem& item);
