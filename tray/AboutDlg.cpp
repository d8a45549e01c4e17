/*
 * Builds a fixed-size About dialog and fills its version label with the running program's product
 * version. All sizes and positions are dialog units, converted through the dialog template font so
 * the layout scales with that font. The program name is the application file's base name with
 * ".exe" added, or a fixed name when no application object exists. The four version parts start at
 * zero and stay zero unless the lookup sets them. The formatted text is kept for GetVersionText
 * and also set on the label.
 */
#include "tray/AboutDlg.h"

#include "model/app/FileVersionInfo.h"
#include "platform/text/StrUtil.h"
#include "platform/desktop/UiService.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/Fonts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("CAboutDlg");
    setWindowTitle("About Parvelle Schedule");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    quillon::CDialogTemplate units(this, quillon::DialogTemplateFont());
    setFixedSize(units.Size(235, 76));

    // The pixmap is made at the label's placed size, so it must come after Place has sized the
    // label.
    auto* icon = units.Place(new QLabel(this), quillon::kNoControlId, 11, 17, 20, 20);
    icon->setPixmap(QIcon(":/icons/141.png").pixmap(icon->size()));
    units.Place(new QLabel("Parvelle Schedule", this), quillon::kNoControlId, 40, 10, 119, 8);
    m_pVersion = units.Place(new QLabel(this), IDC_VERSION, 40, 25, 119, 8);
    units.Place(new QLabel("Made by Quillon for the Linux desktop", this), quillon::kNoControlId,
        40, 40, 188, 8);
    auto* ok = units.Place(new QPushButton("OK", this), quillon::kIdOk, 178, 7, 50, 14);
    ok->setDefault(true);
    // OK is the default button, so Return closes the dialog with accept.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    std::string program = "Korvath.exe";
    if (QCoreApplication::instance())
        program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString()
            + ".exe";
    int major = 0;
    int minor = 0;
    int build = 0;
    int revision = 0;
    CFileVersionInfo(program).GetProductVersion(major, minor, build, revision);
    m_strVersion = quillon::StrFormat("Version %d.%d.%d (b%d)", major, minor, build, revision);
    m_pVersion->setText(QString::fromStdString(m_strVersion));
}

CAboutDlg::~CAboutDlg() = default;
