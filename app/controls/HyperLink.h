#pragma once
// A label that behaves as a link: blue, purple once opened, red under the mouse, underlined, with
// the pointing-hand cursor and its target as tool tip. A click opens the target through the
// desktop's launcher (xdg-open); a failure beeps and says why.

#include <QColor>
#include <QLabel>

#include <functional>
#include <string>

class CHyperLink : public QLabel {
    Q_OBJECT
public:
    // Starts the target and calls done with the launcher's exit status (-1: it could not start).
    using Launcher = std::function<void(const std::string& target, std::function<void(int)> done)>;

    explicit CHyperLink(QWidget* parent = nullptr);

    // The control is bound: an empty target takes the text, an empty text shows the target; the
    // font is underlined, the size follows the text, the tool tip is the target.
    void PreSubclassWindow();
    void SetLinkTarget(const std::string& target);
    const std::string& GetLinkTarget() const { return m_strTarget; }
    // The colour the text has now.
    QColor CurrentColour() const;
    bool IsVisited() const { return m_bVisited != 0; }
    bool IsOver() const { return m_bOver != 0; }
    // Opens the target as a click does.
    void OpenTarget();

    // The box text for a launcher's exit status.
    static std::string ErrorText(int status);
    // Replaces the launcher of every link; an empty function restores xdg-open.
    static void SetLauncher(Launcher launcher);

    QColor m_crLink = QColor(0, 0, 255);
    QColor m_crVisited = QColor(128, 0, 128);
    QColor m_crHover = QColor(255, 0, 0);
    int m_bUnderline = 1;
    int m_bAutoSize = 1;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void AutoSize();
    void ApplyColour();

    int m_bOver = 0;
    int m_bVisited = 0;
    bool m_bSubclassed = false;
    std::string m_strTarget = "<null>";
    std::string m_strTipText;
};
