#pragma once
// Parvelle's FTP windows for `make screenshots`: the connection dialog alone and with its panels,
// the browse panel over a real pyftpdlib site on 127.0.0.1, the template panel, and the boxes of
// Test and Delete.

#include <QString>
#include <QWidget>

#include <functional>

using SaveShot = std::function<void(const QString& file, QWidget* window)>;

// FALSE when a window or box could not be made.
bool ParvelleFtpShots(const SaveShot& save);
