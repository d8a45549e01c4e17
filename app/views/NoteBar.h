#pragma once
// The note bar (dialog 106) across the top of the note pane: the note texts of the document
// painted in two bands, the buttons that show (1022) and clear (1023) the run text, and, while a
// run reports progress, the blinking indicator (1025), the progress text (1024) and the job's
// progress bar (id 1) in their place. It hears the progress commands for bar 2 on the bus.

#include "app/controls/ColorButtonX.h"
#include "ui/bus/GuiListener.h"
#include "ui/controls/ProgressBarDriver.h"

#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <memory>

class CZemDoc;

class CNoteBar : public QWidget, public quillon::CGuiListener {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 106;

    explicit CNoteBar(QWidget* parent = nullptr);
    ~CNoteBar() override;

    // Keeps the document, sets the icons, the progress text's font and frame, makes the progress
    // bar, starts the timer and joins the bus.
    void Init(CZemDoc* document);
    void SetProgressMode(bool on);
    void SetProgressText(const QString& text, const QColor& textColour, const QColor& backColour,
        bool blink);
    void ShowNoteTexts();
    void OnClearText();
    void OnShowText();

    bool IsProgressMode() const { return m_bProgressMode != 0; }
    bool IsBlinking() const { return m_bBlinking != 0; }
    QToolButton* Button(int id) const;
    CColorButtonX* GetProgressText() const { return m_pText; }
    QProgressBar* GetProgressBar() const { return m_pBar; }
    QRect GetButtonSquare() const;
    QString m_strCaption1 = "Info:";
    QString m_strValue1 = "Some words about this record";
    QString m_strCaption2 = "Content:";
    QString m_strValue2;

    // The system colours the bar paints with, read once at program start.
    static const std::vector<QColor>& SystemColours();
    // Runs one tick of timer 23 (tests drive it by hand).
    void OnTimer();
    void Layout();

protected:
    void OnGuiMsg(CMsg* msg) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CZemDoc* m_pDocument = nullptr;
    QToolButton* m_pShow;
    QToolButton* m_pClear;
    QToolButton* m_pIndicator;
    CColorButtonX* m_pText;
    QProgressBar* m_pBar = nullptr;
    std::unique_ptr<quillon::CProgressBarDriver> m_pDriver;
    QTimer m_timer;
    int m_bProgressShown = 0;
    unsigned char m_bProgressMode = 0;
    unsigned char m_bBlinking = 0;
    int m_nBlinkCountdown = 0;
};
