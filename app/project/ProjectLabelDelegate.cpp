/*
 * Routes the finished line edit's text to the judge, which decides the rename, instead of writing
 * it into the model.
 */
#include "app/project/ProjectLabelDelegate.h"

#include <QLineEdit>

CProjectLabelDelegate::CProjectLabelDelegate(Judge judge, QObject* parent)
    : CShownNameDelegate(parent), m_judge(std::move(judge))
{
}

void CProjectLabelDelegate::setModelData(QWidget* editor, QAbstractItemModel*,
    const QModelIndex& index) const
{
    // Only a line-edit editor is judged; any other editor writes nothing.
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        m_judge(index, edit->text());
}
