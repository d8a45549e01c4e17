#pragma once
// The ten 32 x 32 pictures of the Solution Manager's list: a solution sheet, each in a colour of
// its own, so neighbouring solutions are told apart at a glance.

#include <QIcon>

#include <vector>

std::vector<QIcon> MakeProjectIcons();
