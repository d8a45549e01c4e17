#pragma once
// What the engine's tests listen with: a bus listener that writes every message down as a short
// readable line, and an engine stand-in that keeps the LogStatus rows a run writes.

#include "database/tables/DBTransOrderObj.h"
#include "database/tables/DBTransOrderObjSet.h"
#include "engine/job/ZemItem.h"
#include "engine/run/RunEngine.h"
#include "engine/run/RunState.h"
#include "model/bus/Listener.h"
#include "model/bus/Msg.h"
#include "model/bus/MsgBox.h"
#include "model/bus/MsgIds.h"
#include "model/log/LogDepth.h"
#include "model/log/LogStatus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Lines such as "run start", "bar 2 shown", "bar 0 at 51200", "record ERROR Sys ERROR: | text".
class CBusRecorder : public CListener {
public:
    CBusRecorder() { CMsgBox::Instance().RegisterListener("CBusRecorder", this); }
    ~CBusRecorder() override { CMsgBox::Instance().Remove(this); }
    CBusRecorder(const CBusRecorder&) = delete;
    CBusRecorder& operator=(const CBusRecorder&) = delete;

    void OnMsg(CMsg* msg) override
    {
        lines.push_back(Describe(*msg));
        if (const auto* record = dynamic_cast<const CLogStatus*>(msg->GetPayload()))
            records.push_back(*record);
    }

    static std::string Describe(const CMsg& msg)
    {
        const std::string bar = "bar " + std::to_string(msg.GetC().GetInt());
        switch (msg.GetId()) {
        case MSG_RUN_START:
            return "run start";
        case MSG_RUN_END:
            return "run end";
        case MSG_STOP:
            return "stop " + std::to_string(msg.GetA().GetInt());
        case MSG_STATUS:
            if (const auto* record = dynamic_cast<const CLogStatus*>(msg.GetPayload())) {
                const std::string tail = record->GetHasFile() == 1 ? "file " + record->GetFile().GetPath()
                                                                   : record->GetMessageText();
                return "record " + record->GetStatusName() + " " + record->GetCategory() + " "
                    + record->GetDetail() + " | " + tail;
            }
            return "record ?";
        case MSG_PROGRESS:
            switch (msg.GetCode()) {
            case PROGRESS_SHOW:
                return bar + " shown";
            case PROGRESS_HIDE:
                return bar + " hidden";
            case PROGRESS_RANGE:
                return bar + " range " + std::to_string(msg.GetB().GetInt());
            case PROGRESS_POSITION:
                return bar + " at " + std::to_string(msg.GetA().GetInt())
                    + (msg.GetB().GetText().empty() ? "" : " '" + msg.GetB().GetText() + "'");
            case PROGRESS_TEXT:
                return bar + " text '" + msg.GetA().GetText() + "'";
            default:
                return bar + " command " + std::to_string(msg.GetCode());
            }
        default:
            return "message " + std::to_string(msg.GetId());
        }
    }

    // The lines that start with the prefix.
    std::vector<std::string> Only(const std::string& prefix) const
    {
        std::vector<std::string> kept;
        for (const std::string& line : lines) {
            if (line.rfind(prefix, 0) == 0)
                kept.push_back(line);
        }
        return kept;
    }

    std::vector<std::string> lines;
    std::vector<CLogStatus> records;
};

// An engine stand-in: keeps every LogStatus row as "status action | source | destination | text",
// with the ID of the transfer order that was current for it, and holds transfer orders made from
// operations for an engine run, noting how each was finished.
class CRecordingEngine : public IRunEngine {
public:
    CRecordingEngine() : m_transOrders(nullptr) {}

    bool WriteLogStatus(int status, const std::string& source, const std::string& destination, int action,
        const std::string& text) override
    {
        rows.push_back(std::to_string(status) + " " + std::to_string(action) + " | " + source + " | "
            + destination + " | " + text);
        rowOrders.push_back(m_current.GetID());
        return true;
    }

    const CDBTransOrderObjSet& GetTransOrderSet() const override { return m_transOrders; }
    void SetCurTransOrder(const CDBTransOrderObj* transOrder) override
    {
        m_current = transOrder ? *transOrder : CDBTransOrderObj();
    }
    void TransOrderToItem(const CDBTransOrderObj& transOrder, CZemItem& item) override
    {
        item = m_items.at(transOrder.GetID() - 1);
    }
    bool FinishTransOrder(int status) override
    {
        finished.push_back(std::to_string(m_current.GetID()) + " " + std::to_string(status));
        return true;
    }
    bool IsDatabaseOpen() const override { return databaseOpen; }

    // A transfer order for the operation, with the next ID (1, 2, ...), pending.
    void AddTransOrder(const CZemItem& item)
    {
        m_items.push_back(item);
        auto* row = new CDBTransOrderObj();
        row->SetID(int(m_items.size()));
        row->SetStatus(CDBTransOrderObj::StatusPending);
        m_transOrders.AddTail(row);
    }
    int CurrentID() const { return m_current.GetID(); }

    std::vector<std::string> rows;
    std::vector<int> rowOrders;
    // "ID status" per finished transfer order.
    std::vector<std::string> finished;
    bool databaseOpen = true;

private:
    CDBTransOrderObjSet m_transOrders;
    CDBTransOrderObj m_current;
    std::vector<CZemItem> m_items;
};

// Every test starts from the state of a fresh run with no engine bound.
class RunStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunState::ResetForRun();
        RunState::CurrentAction = kActionNone;
        RunState::UnbindEngine(RunState::BoundEngine);
        SetLogDepth(0);
    }
};
