#pragma once
// Names read from a disk or a server, as the windows show them: their control characters escaped
// as the log writes them (quillon::EscapeControls), so that no name breaks its row into lines,
// draws boxes for escapes, or reads differently from the log. Only what is drawn changes: a row
// keeps the name itself as its text and data, for the path, the selection, the drag and the label
// edit it stands for.

#include <QString>
#include <QStyledItemDelegate>

#include <string_view>

class QAbstractItemView;

namespace quillon {

// The name as a window shows it.
QString ShownName(std::string_view name);
QString ShownName(const QString& name);

// A tool tip that shows a text of names as ShownName does. Tool tips draw a text that looks like
// mark-up ("<b>x</b>.txt") as mark-up; such a text is handed over as mark-up that reads as the text
// itself.
QString ShownNameTip(const QString& text);

// Draws (and measures) every text of its view as ShownName gives it; editors still get the item's
// own text.
class CShownNameDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override;
};

// Gives the view a CShownNameDelegate of its own.
void ShowNamesEscaped(QAbstractItemView* view);

} // namespace quillon
