#pragma once
// What Korvath's dialog asks of the program around it: the notification-area icon and its tip,
// and whether there is a notification area at all.

#include <string>

class ITrayHost {
public:
    virtual ~ITrayHost() = default;
    // The icon by its resource number (131, 132, 141).
    virtual void SetTrayIcon(int icon) = 0;
    virtual void SetTrayTip(const std::string& tip) = 0;
    // Whether the desktop has a notification area the icon sits in.
    virtual bool IsTrayAvailable() const = 0;
};
