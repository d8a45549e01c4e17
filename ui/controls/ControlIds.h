#pragma once
// Every control carries its numeric id as its objectName ("1007") and every window its class name
// ("CMainDialog"), so code and tests find a control by the id the programs give it.

#include <QString>
#include <QWidget>

namespace quillon {

// The id of a control that nothing refers to (labels, frames): it gets no objectName.
constexpr int kNoControlId = -1;

// Names the control by its id; kNoControlId leaves it unnamed.
void SetControlId(QWidget* control, int id);
// The id a control carries, kNoControlId when it carries none.
int GetControlId(const QWidget* control);

// The first control below root with that id, of that class; null when there is none.
template <class T = QWidget>
T* FindControl(const QWidget* root, int id)
{
    return root ? root->findChild<T*>(QString::number(id)) : nullptr;
}

// A window pointer as the owner the user-interface service takes.
inline void* BoxOwner(QWidget* window)
{
    return static_cast<void*>(window);
}

} // namespace quillon
