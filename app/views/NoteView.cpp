#include "app/views/NoteView.h"

#include "app/doc/ChangeCodes.h"
#include "app/doc/ZemDoc.h"
#include "app/views/NoteBar.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/Fonts.h"

#include <QScrollBar>
#include <QTextCursor>

#include <algorithm>

namespace {

// A batch of a run's lines goes into the box this many bytes at a time: made into one UTF-16
// text, a batch of thousands of lines would be a large block fetched fresh from the system.
constexpr size_t kAppendPiece = 32 * 1024;

// The run text keeps CR LF for the text viewer; the box shows line breaks.
QString BoxText(const std::string& text)
{
    QString shown = QString::fromStdString(text);
    shown.replace("\r\n", "\n");
    return shown;
}

} // namespace

CNoteView::CNoteView(CZemDoc* document, QWidget* parent)
    : CView(document, parent), m_pBar(new CNoteBar(this)), m_pEdit(new QPlainTextEdit(this))
{
    setObjectName(QString::number(kFormId));
    quillon::SetControlId(m_pEdit, 1021);
    m_pEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The box is the run's log: an undo must not take the run's lines out of it, and a run of
    // many files would keep two undo steps for each of its lines.
    m_pEdit->setUndoRedoEnabled(false);
    // Typed text is dropped at the next refresh: the whole run text is set again then.
    connect(m_pEdit, &QPlainTextEdit::textChanged, this, [this] {
        if (!IsLocked())
            m_nShown = std::string::npos;
    });
    AddCommand(1022, [this] { m_pBar->OnShowText(); });
    AddCommand(1023, [this] { m_pBar->OnClearText(); });
}

CZemDoc* CNoteView::GetZemDoc() const
{
    return static_cast<CZemDoc*>(GetDocument());
}

void CNoteView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    m_pBar->Init(GetZemDoc());
    m_pBar->show();
    m_pEdit->setFont(quillon::FaceFont("Courier", 10));
    Layout();
}

void CNoteView::OnUpdate(CView*, int hint, CObj*)
{
    switch (hint) {
    case 0:
        update();
        break;
    case kChangeNoteTexts:
    case kChangeLeftPage:
    case kChangeProjectReread:
        m_pBar->ShowNoteTexts();
        ShowRunText();
        break;
    default:
        break;
    }
}

void CNoteView::ShowRunText()
{
    CZemDoc* doc = GetZemDoc();
    if (!doc)
        return;
    const std::string& text = doc->m_strT5;
    const size_t start = doc->GetRunTextAppendStart();
    CLockDialogGuard lock(this);
    if (start == std::string::npos || start > text.size()) {
        m_pEdit->setPlainText(BoxText(text));
    } else {
        // What stood before the appended lines is set first when the box does not show it (the
        // run text was cleared at the run's start), so the lines go in as an append either way.
        if (start != m_nShown || m_pEdit->document()->characterCount() == 0)
            m_pEdit->setPlainText(BoxText(text.substr(0, start)));
        QTextCursor cursor(m_pEdit->document());
        cursor.movePosition(QTextCursor::End);
        // One edit: the box lays itself out and signals its new size once for the batch. The
        // pieces end at line ends, so no CR LF and no UTF-8 character is cut in two; the cursor
        // takes CR LF as one line break.
        cursor.beginEditBlock();
        for (size_t from = start; from < text.size();) {
            const size_t lineEnd = text.find('\n', std::min(from + kAppendPiece, text.size()) - 1);
            const size_t to = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
            cursor.insertText(QString::fromUtf8(text.data() + from, static_cast<qsizetype>(to - from)));
            from = to;
        }
        cursor.endEditBlock();
        // The newest line stays in sight during a run.
        m_pEdit->verticalScrollBar()->setValue(m_pEdit->verticalScrollBar()->maximum());
    }
    m_nShown = text.size();
}

void CNoteView::Layout()
{
    const int barHeight = m_nBarShown ? kBarHeight : kBandHeight;
    m_pBar->setGeometry(0, 0, width(), barHeight);
    m_pEdit->setGeometry(0, barHeight, width(), std::max(0, height() - barHeight));
}

void CNoteView::resizeEvent(QResizeEvent* event)
{
    CView::resizeEvent(event);
    Layout();
}
