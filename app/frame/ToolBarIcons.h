#pragma once
// The 16 by 15 images of tool bar 128, drawn by the program itself.

#include <QIcon>

QIcon ToolBarIcon(int commandId);
