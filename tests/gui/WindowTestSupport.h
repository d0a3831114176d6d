#pragma once

#include "TestHttpsServer.h"
#include "gui/MainWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>

// A main window that sends its requests to the test server, shown and active.
inline std::unique_ptr<MainWindow> ShowWindowFor(const TestHttpsServer& server)
{
    MainWindow::Options options;
    options.apiBase = server.BaseAddress();
    options.extraCaFile = server.CaFile();
    auto window = std::make_unique<MainWindow>(options);
    window->show();
    QApplication::setActiveWindow(window.get());
    if (!QTest::qWaitForWindowActive(window.get()))
        qWarning("window not active");
    return window;
}

// The named child of the window; a missing one ends the test program.
template <typename T> T* Find(QObject& window, const char* name)
{
    T* widget = window.findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// Sets the API key through the window's own editor, as a user does.
inline void SetKey(MainWindow& window, const QString& key)
{
    window.EditApiKey();
    Find<QLineEdit>(window, "keyEdit")->setText(key);
    window.SaveEditedKey();
}
