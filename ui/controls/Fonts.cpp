/*
 * Builds a QFont for a face and point size, with a style hint picked by a case-insensitive match
 * on the face.
 */
#include "ui/controls/Fonts.h"

namespace quillon {

QFont FaceFont(const QString& face, int points)
{
    QFont font(face, points);
    if (face.compare("Courier", Qt::CaseInsensitive) == 0) {
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
    } else if (face.compare("MS Serif", Qt::CaseInsensitive) == 0) {
        font.setStyleHint(QFont::Serif);
    } else {
        // Any other face, "MS Sans Serif" included, is hinted sans.
        font.setStyleHint(QFont::SansSerif);
    }
    return font;
}

QFont DialogTemplateFont()
{
    return FaceFont("MS Shell Dlg", 8);
}

} // namespace quillon
