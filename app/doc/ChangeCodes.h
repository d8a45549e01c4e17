#pragma once
// The change codes the document sends to its views and to both page sets.

enum ChangeCode {
    kChangeNone = 0,
    kChangeNodeRemoved = 1,     // the node to remove
    kChangeProjectOpened = 2,   // the root, after the Solution Manager
    kChangeSubtreeMoved = 3,
    kChangeContentsDeleted = 4,
    kChangeNoteTexts = 5,
    kChangeSolutionLoaded = 6,
    kChangeSelection = 7,       // the new selected node, or none
    kChangeNode = 8,            // the changed or added node
    kChangeSchedules = 9,
    kChangeLeftPage = 14,
    kChangeItemShown = 15,      // the item
    kChangeRightPage = 16,
    kChangeItemsRebuilt = 17,
    kChangeProjectReread = 18,
};
