#pragma once
// Command ids that both programs share, as the class library numbered them. Each program names its
// own commands in its own folder.

namespace quillon {

constexpr int ID_FILE_NEW = 57600;
constexpr int ID_FILE_OPEN = 57601;
constexpr int ID_FILE_SAVE = 57603;
constexpr int ID_EDIT_CLEAR = 57632;
constexpr int ID_APP_ABOUT = 57664;
constexpr int ID_APP_EXIT = 57665;

} // namespace quillon
