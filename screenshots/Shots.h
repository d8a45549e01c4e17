#pragma once
// What the windows of a program's own library need from the screenshot run: saving a window as a
// picture, and grabbing the message box an action opens.

#include <QString>
#include <QWidget>

#include <functional>

struct ShotTaker {
    // Saves the window as the named picture.
    std::function<void(const QString& file, QWidget* window)> save;
    // Runs the action, which opens a message box; the box is saved and closed.
    std::function<void(const QString& file, const std::function<void()>& act)> grabBox;
};

// Parvelle's windows, built when its library is.
void ParvelleShots(const ShotTaker& shots);
// The solution tree page.
void SolutionTreeShots(const ShotTaker& shots);
// Parvelle's main window, its boxes, the About box and the small controls.
void MainWindowShots(const ShotTaker& shots);
// The Transactions page, the "Schedule" sheet and the boxes of the editing commands.
void CommandShots(const ShotTaker& shots);
// Parvelle's main window with the "Folder" and the "Ftp Site" page.
void BrowsePageShots(const ShotTaker& shots);
