#pragma once
// The 16 x 16 images of the solution tree, drawn here, in the order the nodes index them: a node
// of kind k shows image 2k, a disabled destination 2k + 1.

#include <QIcon>

#include <vector>

std::vector<QIcon> SolutionTreeImages();
