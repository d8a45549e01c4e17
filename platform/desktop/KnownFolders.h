#pragma once
// The user's well-known folders. Every one honours HOME and the XDG variables, so a test or a
// check can run in a temporary home. Folders are returned without a final "/". An XDG variable
// that holds a relative path counts as unset, as the XDG base-directory rules ask.

#include <string>

namespace quillon {

// XDG_DOCUMENTS_DIR (environment, else user-dirs.dirs in the config folder), else $HOME/Documents.
std::string DocumentsFolder();
// $XDG_DATA_HOME, else $HOME/.local/share: where the programs keep their application data.
std::string AppDataFolder();
// $XDG_CONFIG_HOME, else $HOME/.config: where settings and keys live.
std::string ConfigFolder();
// $TMPDIR, else /tmp.
std::string TempFolder();
// The per-user runtime folder of our programs: $XDG_RUNTIME_DIR/Quillon, or Quillon-<uid> in the
// temporary folder (TempFolder, /tmp unless TMPDIR says otherwise) where that variable is unset;
// made a private folder (see MakeFolder). Empty when no such folder can be had; there is no second
// fallback, so that every process of the user agrees on one folder.
std::string RuntimeFolder();
// The user's home folder ($HOME, else the password database).
std::string HomeFolder();

} // namespace quillon
