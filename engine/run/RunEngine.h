#pragma once
// What a transfer run needs of the engine it is bound to: a LogStatus row written for the engine's
// current transfer order, and for an engine run the transfer orders themselves, each turned into
// an operation and finished with its outcome. The database engine implements it; a run without a
// bound engine writes no rows and has no transfer orders to run.

#include <string>

class CDBTransOrderObj;
class CDBTransOrderObjSet;
class CZemItem;

// LogStatus row statuses.
enum LogRowStatus {
    kRowOk = 1,
    kRowFail = 2,
    kRowExcluded = 3,
    kRowBeginJob = 4,
    kRowEndJob = 5,
    kRowBeginTrans = 6,
    kRowEndTrans = 7,
    kRowStartOp = 8,
    kRowEndOp = 9,
};

class IRunEngine {
public:
    IRunEngine() = default;
    IRunEngine(const IRunEngine&) = delete;
    IRunEngine& operator=(const IRunEngine&) = delete;
    // An engine that ends while it is bound unbinds itself, so no later run writes through a
    // pointer to it.
    virtual ~IRunEngine();

    // Writes one row for the current transfer order; FALSE when it could not be written.
    virtual bool WriteLogStatus(int status, const std::string& source, const std::string& destination,
        int action, const std::string& text) = 0;

    // The transfer orders an engine run goes through, in their order. The set must not be
    // reloaded while the run walks it.
    virtual const CDBTransOrderObjSet& GetTransOrderSet() const = 0;
    // A copy of the row becomes the current transfer order, the one rows are written for.
    virtual void SetCurTransOrder(const CDBTransOrderObj* transOrder) = 0;
    // Fills the operation (reset by the caller) from a transfer order row.
    virtual void TransOrderToItem(const CDBTransOrderObj& transOrder, CZemItem& item) = 0;
    // Writes the status (3 Processed, 4 FAIL) of the current transfer order; FALSE when that failed.
    virtual bool FinishTransOrder(int status) = 0;
    // Transfer orders are finished only while the database connection is open.
    virtual bool IsDatabaseOpen() const = 0;
    // Whether the program is ending: no launch starts any more, and a run begun all the same
    // stops at once.
    virtual bool IsEnding() const { return false; }
};
