#pragma once
// What the engine's tests listen with: a bus listener that writes every message down as a short
// readable line, and an engine stand-in that keeps the LogStatus rows a run writes.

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

// Keeps every LogStatus row as "status action | source | destination | text".
class CRecordingEngine : public IRunEngine {
public:
    bool WriteLogStatus(int status, const std::string& source, const std::string& destination, int action,
        const std::string& text) override
    {
        rows.push_back(std::to_string(status) + " " + std::to_string(action) + " | " + source + " | "
            + destination + " | " + text);
        return true;
    }
    std::vector<std::string> rows;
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
