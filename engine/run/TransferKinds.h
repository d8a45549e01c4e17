#pragma once
// Which transfer step an operation runs and which kind of source each of its ends is, chosen by
// the kinds of its two points and the Compress bit of its transform; and how the records that
// bracket the step name it.
//
// The runner builds the ends through its CMoveTrans::MakeTransferEnd, which the floor above the
// kinds of ends supplies, and its RunStep calls their steps.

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
