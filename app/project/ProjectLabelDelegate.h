#pragma once
// Label editing of the Solution Manager's rows: the edited text is offered to a judge, and the row
// takes it only through the judge (which renames the file first). Escape offers nothing. The rows
// show the names as ShownName gives them; an edit starts from the name itself.

#include "ui/controls/ShownNames.h"

#include <functional>

class CProjectLabelDelegate : public quillon::CShownNameDelegate {
    Q_OBJECT
public:
    using Judge = std::function<void(const QModelIndex& index, const QString& text)>;
    CProjectLabelDelegate(Judge judge, QObject* parent);

    void setModelData(QWidget* editor, QAbstractItemModel* model,
        const QModelIndex& index) const override;

private:
    Judge m_judge;
};
