#pragma once
// Parvelle's icon (128), drawn by the program: a folder with an arrow that carries files away.

#include <QIcon>

QIcon ProgramIcon();
