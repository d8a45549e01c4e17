#pragma once
// What the two window programs of the bench share: the boxes answered without a click, and the
// figures of their own process.

#include "ui/app/QtUiService.h"

#include <string>

// The Qt service for everything but the boxes: the run's question (asked as a confirmation or as a
// message box) is answered Yes, and any other box is remembered (and answered as no one would)
// instead of waiting for a click that never comes.
class CAnsweringUi : public quillon::IUiService {
public:
    CAnsweringUi(quillon::CQtUiService& qt, std::string runQuestion)
        : m_qt(qt), m_strRunQuestion(std::move(runQuestion))
    {
    }

    void ErrorBox(const std::string& text, const std::string&) override { Note(text); }
    int ConfirmBox(const std::string& text, const std::string&) override;
    void WarningBox(void*, const std::string& text, const std::string&) override { Note(text); }
    void InfoBox(void*, const std::string& text, const std::string&) override { Note(text); }
    void ErrorBox(void*, const std::string& text, const std::string&) override { Note(text); }
    int MessageBox(void*, const std::string& text, const std::string&, quillon::BoxButtons buttons,
        quillon::BoxIcon) override;
    bool PumpMessages() override { return m_qt.PumpMessages(); }
    void BeginWaitCursor() override { m_qt.BeginWaitCursor(); }
    void EndWaitCursor() override { m_qt.EndWaitCursor(); }

    // The texts of the boxes other than the run's question, "; " between them.
    const std::string& Boxes() const { return m_boxes; }

private:
    void Note(const std::string& text) { m_boxes += (m_boxes.empty() ? "" : "; ") + text; }

    quillon::CQtUiService& m_qt;
    std::string m_strRunQuestion;
    std::string m_boxes;
};

// The processor seconds (user and system) this process has spent so far.
double CpuSeconds();
// This process's peak resident size so far, in KiB.
long PeakKiB();
// Says what failed on the error output, the program's name first; 1.
int FailWith(const char* program, const std::string& text);
