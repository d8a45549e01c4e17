#pragma once
// The small wait window: a child of the frame that plays the wait animation ("FINDCOMP.AVI", a GIF
// of our own whatever its name says) over and over while a wait notice is in force.

#include <QLabel>
#include <QMovie>
#include <QWidget>

#include <memory>
#include <string>

class CWaitDlg : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 196;

    explicit CWaitDlg(QWidget* parent);
    ~CWaitDlg() override;

    void SetAnimationPath(const std::string& path) { m_strPath = path; }
    // Starts (or stops) the animation; a missing or unreadable file leaves the window empty.
    void Play(bool play);
    bool IsPlaying() const;
    QLabel* GetAnimation() const { return m_pAnimation; }

private:
    std::string m_strPath;
    QLabel* m_pAnimation = nullptr;
    std::unique_ptr<QMovie> m_pMovie;
};
