#pragma once
// The runner every run is made on: a whole run shows bar 2 (the operations), each operation
// within it bar 1 (the files). It knows the kinds of ends: it builds their sources (local folders
// and files, ZIP archives, FTP sites) and deletes local files.

#include "engine/run/MoveTrans.h"

class CMover : public CMoveTrans {
public:
    // A manual run of copies of the operations.
    explicit CMover(const CZemItems& items);
    // An engine run bound to the engine, or an upload without one.
    explicit CMover(IRunEngine* engine = nullptr);
    ~CMover() override;

    // Bar 2 shown; bar 2 hidden and the statistics line.
    void OnRunStart() override;
    void OnRunFinish() override;

protected:
    std::unique_ptr<CSource> MakeTransferEnd(TransferEnd end, const CZemItem& item) const override;
    bool DeleteLocalPointFile(const std::string& location, std::string& reason) const override;
};
