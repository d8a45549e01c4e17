#pragma once
// The status bar: pane 0 with the status text, the indicators CAP, NUM and SCRL, and two hidden
// smooth progress bars placed by hand over it: the right bar (control 1) for the files of the
// current operation and the wide bar (control 2) for the bytes of the current file. The indicators
// show the keyboard's lock states where the platform tells them (X11); elsewhere they stay blank.

#include "ui/controls/ProgressBarDriver.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>

#include <memory>

class CZemStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit CZemStatusBar(QWidget* parent = nullptr);
    ~CZemStatusBar() override;

    void SetPaneText(const QString& text);
    QString GetPaneText() const;
    QProgressBar* GetRightBar() const { return m_pRightBar; }
    QProgressBar* GetWideBar() const { return m_pWideBar; }
    quillon::CProgressBarDriver& RightDriver() { return *m_pRightDriver; }
    quillon::CProgressBarDriver& WideDriver() { return *m_pWideDriver; }
    // The indicators in order.
    std::vector<QLabel*> GetIndicators() const { return {m_pCap, m_pNum, m_pScrl}; }
    // Places the progress bars by the status bar's client area.
    void LayoutProgress();
    // Each indicator shows its name while its lock is on, and nothing otherwise.
    void UpdateIndicators();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_pPane0;
    QLabel* m_pCap;
    QLabel* m_pNum;
    QLabel* m_pScrl;
    QProgressBar* m_pRightBar = nullptr;
    QProgressBar* m_pWideBar = nullptr;
    std::unique_ptr<quillon::CProgressBarDriver> m_pRightDriver;
    std::unique_ptr<quillon::CProgressBarDriver> m_pWideDriver;
    QTimer m_indicatorTimer;
};
