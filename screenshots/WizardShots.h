#pragma once
// The windows of Parvelle's setup wizard for `make screenshots`.

#include <QString>

#include <functional>

class QWidget;

// save grabs a shown window under a file name; grabBox runs an action that opens a message box,
// grabs the box under the file name and closes it.
void WizardShots(const std::function<void(const QString&, QWidget*)>& save,
    const std::function<void(const QString&, const std::function<void()>&)>& grabBox);
