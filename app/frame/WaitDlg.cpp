/*
 * A small child window showing a looping GIF in a label that fills it; the label and the movie are
 * made on the first Play(true), and while no path is set every Play call does nothing.
 */
#include "app/frame/WaitDlg.h"

#include "ui/controls/ControlIds.h"

CWaitDlg::CWaitDlg(QWidget* parent) : QWidget(parent)
{
    setObjectName(QString::number(kTemplateId));
    setAutoFillBackground(true);
    resize(64, 64);
}

CWaitDlg::~CWaitDlg() = default;

void CWaitDlg::Play(bool play)
{
    if (m_strPath.empty())
        return;
    if (!play) {
        if (m_pMovie)
            m_pMovie->stop();
        return;
    }
    if (!m_pAnimation) {
        m_pAnimation = new QLabel(this);
        quillon::SetControlId(m_pAnimation, 1080);
        m_pAnimation->setAlignment(Qt::AlignCenter);
    }
    // The label is fitted to the window on each call, so it follows any resize made between calls.
    m_pAnimation->setGeometry(rect());
    m_pAnimation->show();
    if (!m_pMovie) {
        // The file's name does not tell its content; the format is given.
        m_pMovie = std::make_unique<QMovie>(QString::fromStdString(m_strPath), "gif");
        // An unreadable file drops the movie, so a later Play(true) tries to load it again.
        if (!m_pMovie->isValid()) {
            m_pMovie.reset();
            return;
        }
        m_pAnimation->setMovie(m_pMovie.get());
        // Endlessly, whatever loop count the file carries.
        connect(m_pMovie.get(), &QMovie::finished, m_pMovie.get(), [this] { m_pMovie->start(); });
    }
    m_pMovie->start();
}

bool CWaitDlg::IsPlaying() const
{
    return m_pMovie && m_pMovie->state() == QMovie::Running;
}
