#pragma once
// What a transfer run needs of the engine it is bound to: a LogStatus row written for the engine's
// current transfer order. The database engine implements it; a run without a bound engine writes
// no rows.

#include <string>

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
};
