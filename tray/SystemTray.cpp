/*
 * Builds the notification-area icon and its three-item menu. Qt's activation signal becomes an
 * OnTrayNotification call, and each menu action calls the command callback with its command
 * number. SetIcon and SetTooltipText only store their value until Create makes the icon, and
 * Create then applies its own arguments over anything stored.
 */
#include "tray/SystemTray.h"

#include "ui/commands/CommandIds.h"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QIcon>

namespace {

constexpr int kOpen = 32771;

QIcon IconOf(int id)
{
    // An icon number such as 131 becomes the resource path ":/icons/131.png".
    return QIcon(QString(":/icons/%1.png").arg(id));
}

// The tip cut to its limit without splitting a character.
std::string CutTip(const std::string& tip)
{
    if (tip.size() <= CSystemTray::kMaxTip)
        return tip;
    // Walks back over UTF-8 continuation bytes (10xxxxxx) so the cut falls on a character's first
    // byte. For example, in a 200-byte tip with a 2-byte character at bytes 126 and 127, tip[127]
    // is a continuation byte, so end becomes 126 and the result is 126 bytes.
    size_t end = CSystemTray::kMaxTip;
    while (end > 0 && (static_cast<unsigned char>(tip[end]) & 0xC0) == 0x80)
        --end;
    return tip.substr(0, end);
}

} // namespace

CSystemTray::CSystemTray(std::function<void()> open, std::function<void(int)> command)
    : m_open(std::move(open)), m_command(std::move(command))
{
}

CSystemTray::~CSystemTray()
{
    if (m_pIcon)
        m_pIcon->hide();
}

bool CSystemTray::Create(int, const std::string& tip, int icon, int id)
{
    m_nId = id;
    m_pMenu = std::make_unique<QMenu>();
    m_pMenu->setObjectName(QString::number(kMenuId));
    const struct {
        const char* text;
        int command;
    } items[] = {{"About...", quillon::ID_APP_ABOUT}, {"Open...", kOpen}, {"Exit", quillon::ID_APP_EXIT}};
    for (const auto& item : items) {
        QAction* action = m_pMenu->addAction(item.text);
        // Each action's object name is its command number, as the menu's object name is its menu
        // id.
        action->setObjectName(QString::number(item.command));
        // The number is copied into the lambda so each action reports its own command.
        const int command = item.command;
        connect(action, &QAction::triggered, this, [this, command] {
            if (m_command)
                m_command(command);
        });
    }
    m_pIcon = std::make_unique<QSystemTrayIcon>();
    m_pIcon->setContextMenu(m_pMenu.get());
    connect(m_pIcon.get(), &QSystemTrayIcon::activated, this,
        [this](QSystemTrayIcon::ActivationReason reason) { OnActivated(reason); });
    SetIcon(icon);
    SetTooltipText(tip);
    m_pIcon->show();
    return true;
}

void CSystemTray::SetTooltipText(const std::string& tip)
{
    m_strTip = CutTip(tip);
    if (m_pIcon)
        m_pIcon->setToolTip(QString::fromStdString(m_strTip));
}

void CSystemTray::SetIcon(int icon)
{
    m_nIcon = icon;
    if (m_pIcon)
        m_pIcon->setIcon(IconOf(icon));
}

long CSystemTray::OnTrayNotification(int id, int mouseMessage)
{
    // An event for another icon's id is not handled here, and 0 tells the caller so.
    if (id != m_nId)
        return 0;
    switch (mouseMessage) {
    case kLeftDoubleClick:
        if (m_open)
            m_open();
        return 1;
    case kRightButtonUp:
        // Before Create there is no menu to open, so the event counts as unhandled.
        if (!m_pMenu)
            return 0;
        m_pMenu->popup(QCursor::pos());
        return 1;
    default:
        return 1;
    }
}

bool CSystemTray::IsStatusNotifierHost()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // The isServiceRegistered call waits for the bus's reply. An error reply reads as false, as
    // does a missing bus or interface.
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered("org.kde.StatusNotifierWatcher").value();
}

void CSystemTray::OnActivated(QSystemTrayIcon::ActivationReason reason)
{
    // The right button's menu is the icon's context menu, which Qt opens by itself. StatusNotifier
    // hosts (KDE, GNOME's AppIndicator extension) report a click and never a double click.
    if (reason == QSystemTrayIcon::DoubleClick ||
        (reason == QSystemTrayIcon::Trigger && IsStatusNotifierHost()))
        OnTrayNotification(m_nId, kLeftDoubleClick);
}
