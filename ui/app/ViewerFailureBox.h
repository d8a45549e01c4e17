#pragma once
// Tells the user, in an error box on the window thread, when a file or page handed to the desktop's
// viewer could not be shown (xdg-open missing, no program for the file, the file gone). Installed
// while it lives; the failures arrive on any thread, often after the command that opened the file
// has returned.

#include <QObject>

#include <string>

namespace quillon {

class CViewerFailureBox : public QObject {
    Q_OBJECT
public:
    explicit CViewerFailureBox(QObject* parent = nullptr);
    ~CViewerFailureBox() override;

    // The box's text for a path and a reason.
    static std::string BoxText(const std::string& path, const std::string& reason);

private:
    void Show(const std::string& path, const std::string& reason);
};

} // namespace quillon
