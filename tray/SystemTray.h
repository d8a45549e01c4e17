#pragma once
// Korvath's icon in the notification area, over QSystemTrayIcon (StatusNotifier with the XEmbed
// tray as fallback). Its menu 129 carries "About...", "Open..." and "Exit"; mouse events reach
// OnTrayNotification as the icon's callback did.

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>
#include <string>

class CSystemTray : public QObject {
    Q_OBJECT
public:
    static constexpr int kCallbackMessage = 1135;
    static constexpr int kIconId = 129;
    static constexpr int kMenuId = 129;
    // The mouse events the notification carries.
    static constexpr int kLeftDoubleClick = 515;
    static constexpr int kRightButtonUp = 517;
    // The longest tip, in bytes.
    static constexpr size_t kMaxTip = 127;

    // open shows the program's window in front; command runs a menu command (About, Open, Exit).
    CSystemTray(std::function<void()> open, std::function<void(int)> command);
    // Takes the icon out of the notification area.
    ~CSystemTray() override;

    // Puts the icon in with its tip and menu. TRUE even where there is no notification area yet:
    // Qt docks the icon when one appears.
    bool Create(int callbackMessage, const std::string& tip, int icon, int id);
    void SetTooltipText(const std::string& tip);
    // The icon by its resource number.
    void SetIcon(int icon);
    // 0 for another icon's id; 1 when handled.
    long OnTrayNotification(int id, int mouseMessage);

    QSystemTrayIcon* GetIcon() const { return m_pIcon.get(); }
    QMenu* GetMenu() const { return m_pMenu.get(); }
    const std::string& GetTip() const { return m_strTip; }
    int GetIconNumber() const { return m_nIcon; }

    // Whether the icon is shown by a StatusNotifier host (the watcher is on the session bus).
    static bool IsStatusNotifierHost();

private:
    void OnActivated(QSystemTrayIcon::ActivationReason reason);

    std::function<void()> m_open;
    std::function<void(int)> m_command;
    std::unique_ptr<QMenu> m_pMenu;
    std::unique_ptr<QSystemTrayIcon> m_pIcon;
    int m_nId = 0;
    int m_nIcon = 0;
    std::string m_strTip;
};
