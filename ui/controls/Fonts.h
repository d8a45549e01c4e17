#pragma once
// Fonts asked for by the face names the programs use. Each face goes with a style hint, so that
// fontconfig finds a stand-in on a desktop that lacks it: "Courier" monospace, "MS Serif" serif,
// "MS Sans Serif" and "MS Shell Dlg" sans (on Debian with fonts-dejavu-core: DejaVu Sans Mono,
// DejaVu Serif and DejaVu Sans).

#include <QFont>
#include <QString>

namespace quillon {

QFont FaceFont(const QString& face, int points);
// The font of the dialog templates: "MS Shell Dlg" at 8 points.
QFont DialogTemplateFont();

} // namespace quillon
