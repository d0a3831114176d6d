#pragma once

#include <QString>

#include <functional>

// Hands an address to the user's default web browser. Whether it opened is not reported.
void OpenAddress(const QString& address);

// Test seam: while a handler is set, OpenAddress gives it the address instead of the desktop.
// An empty handler restores the desktop.
using ShellOpenHandler = std::function<void(const QString& address)>;
void SetShellOpenHandler(ShellOpenHandler handler);
