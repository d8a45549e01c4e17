#pragma once
// The installed user interface's wait cursor for the length of a scope, also when the scope is
// left by an exception.

#include "platform/UiService.h"

namespace quillon {

class CWaitCursor {
public:
    CWaitCursor() { Ui().BeginWaitCursor(); }
    ~CWaitCursor() { Ui().EndWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

} // namespace quillon
