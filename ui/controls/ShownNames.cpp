#include "ui/controls/ShownNames.h"

#include "platform/text/StrUtil.h"

#include <QAbstractItemView>
#include <QTextDocument>

#include <algorithm>

namespace quillon {

namespace {

// What EscapeControls changes: C0 controls, DEL, the C1 controls and the line and paragraph
// separators.
bool NeedsEscape(QChar c)
{
    const char16_t code = c.unicode();
    return code < 0x20 || (code >= 0x7f && code <= 0x9f) || code == 0x2028 || code == 0x2029;
}

} // namespace

QString ShownName(std::string_view name)
{
    return QString::fromStdString(EscapeControls(name));
}

QString ShownName(const QString& name)
{
    // Most names hold nothing to escape: they are drawn as they are, without a round trip.
    if (std::none_of(name.begin(), name.end(), NeedsEscape))
        return name;
    return ShownName(std::string_view(name.toStdString()));
}

QString ShownNameTip(const QString& text)
{
    const QString shown = ShownName(text);
    // Spaces kept as they are, and no line broken at them, as a plain tip would draw them.
    return Qt::mightBeRichText(shown) ? Qt::convertFromPlainText(shown, Qt::WhiteSpacePre) : shown;
}

QString CShownNameDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    if (value.typeId() == QMetaType::QString)
        return ShownName(value.toString());
    return QStyledItemDelegate::displayText(value, locale);
}

void ShowNamesEscaped(QAbstractItemView* view)
{
    if (view)
        view->setItemDelegate(new CShownNameDelegate(view));
}

} // namespace quillon
