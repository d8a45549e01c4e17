#pragma once
// A progress command (message 16) for one of the three progress bars, broadcast on construction.

#include "model/bus/Msg.h"

class CMsgProgress : public CMsg {
public:
    // Any command with integer arguments.
    CMsgProgress(int a, int bar, int command, int b);
    // Command 6: the position and a text about the current item.
    CMsgProgress(int bar, int position, const std::string& text);
    // Command 4 on the run bar: a text line for the note bar.
    explicit CMsgProgress(const std::string& text);
    CMsgProgress(const CMsgProgress&) = delete;
    CMsgProgress& operator=(const CMsgProgress&) = delete;
    ~CMsgProgress() override;
};
