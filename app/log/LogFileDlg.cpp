/*
 * Lists the files ending in ".log" in the Database folder, shows the selected one read-only in a
 * fixed-width pane, and on Show hands it to the desktop viewer. Each row carries its file's full
 * path. A selection change reads that file into the dialog's text, and UpdateControls copies the
 * text into the pane and enables Show. When the chosen file is the program's own log, it is
 * flushed first.
 */
#include "app/log/LogFileDlg.h"

#include "model/app/AppSettings.h"
#include "model/app/SystemUtils.h"
#include "model/log/LogFile.h"
#include "platform/files/FileSystem.h"
#include "platform/text/StrUtil.h"
#include "platform/desktop/TextViewer.h"
#include "platform/desktop/UiService.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/Fonts.h"
#include "ui/controls/ShownNames.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace {

// The role of a row that holds its file's full path.
constexpr int kPathRole = Qt::UserRole;

// Two names match when they are equal or when both stat to the same device and inode, so a link
// and its target match; an empty name or a file that cannot be statted never matches.
bool SameFile(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    if (a == b)
        return true;
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev
        && sa.st_ino == sb.st_ino;
}

} // namespace

CLogFileDlg::CLogFileDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("CLogFileDlg");
    setWindowTitle(tr("Log"));
    setModal(true);
    // Positions and sizes are in dialog units of 8-point MS Sans Serif, scaled to pixels, and the
    // dialog cannot be resized.
    quillon::CDialogTemplate units(this, quillon::FaceFont("MS Sans Serif", 8));
    setFixedSize(units.Size(285, 203));
    m_pList = units.Place(new QListWidget(this), kIdList, 7, 7, 80, 189);
    quillon::ShowNamesEscaped(m_pList);
    m_pList->setSortingEnabled(true);
    m_pList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pContent = units.Place(new QPlainTextEdit(this), kIdContent, 93, 7, 185, 168);
    m_pContent->setReadOnly(true);
    m_pContent->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pContent->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pContent->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pContent->setFont(quillon::FaceFont("Courier", 8));
    m_pShow = units.Place(new QPushButton(tr("Show"), this), kIdShow, 174, 182, 50, 14);
    auto* close = units.Place(new QPushButton(tr("Close"), this), quillon::kIdOk, 228, 182, 50, 14);
    m_pShow->setAutoDefault(false);
    // Close is the default button, so Enter closes the dialog; Show cannot become the default when
    // focused.
    close->setDefault(true);
    connect(m_pList, &QListWidget::itemSelectionChanged, this, &CLogFileDlg::OnSelectionChanged);
    connect(m_pShow, &QPushButton::clicked, this, &CLogFileDlg::OnShow);
    connect(close, &QPushButton::clicked, this, [this] { done(quillon::kIdOk); });
    UpdateControls();
}

void CLogFileDlg::InitDialog()
{
    // FillList rebuilds the rows with none selected; the chosen path and text are cleared to
    // match.
    FillList();
    m_strChosenPath.clear();
    m_strContent.clear();
    UpdateControls();
}

int CLogFileDlg::DoModal()
{
    InitDialog();
    // Any end but Close, such as Esc, counts as cancel.
    return exec() == quillon::kIdOk ? quillon::kIdOk : quillon::kIdCancel;
}

void CLogFileDlg::FillList()
{
    // Blocked so clearing the rows does not reach OnSelectionChanged.
    const QSignalBlocker quiet(m_pList);
    m_pList->clear();
    const std::string folder = CAppSettings::GetDatabaseFolder();
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        // Case is ignored and the name needs at least 4 characters, so "A.LOG" and ".log" are
        // listed but "log" is not.
        if (name == "." || name == ".." || name.size() < 4
            || !quillon::EqualsNoCaseAscii(std::string_view(name).substr(name.size() - 4), ".log"))
            continue;
        const std::string path = folder + name;
        struct stat info {};
        // Directories are skipped; an entry that cannot be statted is still listed.
        if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        // The list sorts its rows; each keeps its own path, so a row always leads to its file.
        auto* item = new QListWidgetItem(QString::fromStdString(name));
        item->setData(kPathRole, QString::fromStdString(path));
        m_pList->addItem(item);
    }
}

void CLogFileDlg::UpdateControls()
{
    m_pContent->setPlainText(m_strContent);
    m_pShow->setEnabled(!m_pList->selectedItems().isEmpty());
}

void CLogFileDlg::FlushWhenCurrentLog() const
{
    if (SameFile(m_strChosenPath, CLogFile::GetPath()))
        CLogFile::Flush();
}

QString CLogFileDlg::ReadLogText(const std::string& path)
{
    std::string data;
    if (!quillon::ReadWholeFile(path, data)) {
        // errno is read straight after the failed read; a missing file, or a path through a
        // non-directory, gives empty text silently.
        if (errno != ENOENT && errno != ENOTDIR)
            ErrorBox(quillon::StrFormat("An error occurred while reading %s: %s",
                quillon::EscapeControls(path).c_str(), std::strerror(errno)));
        return QString();
    }
    const size_t zero = data.find('\0');
    // Text after the first zero byte is dropped: ab, a zero byte, then cd shows as ab.
    if (zero != std::string::npos)
        data.resize(zero);
    return QString::fromUtf8(data.data(), qsizetype(data.size()));
}

void CLogFileDlg::OnSelectionChanged()
{
    m_strChosenPath.clear();
    m_strContent.clear();
    const QList<QListWidgetItem*> selected = m_pList->selectedItems();
    if (!selected.isEmpty()) {
        // Only the first selected row is used, and its path comes from the row's data, not from
        // its shown name.
        m_strChosenPath = selected.first()->data(kPathRole).toString().toStdString();
        const quillon::CWaitCursor wait;
        FlushWhenCurrentLog();
        m_strContent = ReadLogText(m_strChosenPath);
    }
    UpdateControls();
}

void CLogFileDlg::OnShow()
{
    // Show does nothing until a row has been chosen.
    if (m_strChosenPath.empty())
        return;
    const quillon::CWaitCursor wait;
    FlushWhenCurrentLog();
    // A viewer that fails is told in a box of its own (see quillon::CViewerFailureBox).
    quillon::OpenInViewer(m_strChosenPath);
}
