#pragma once

#include "TestHttpsServer.h"
#include "uMain.h"

#include <QApplication>
#include <QTest>

#include <memory>

// A main window that sends its requests to the test server, shown and active.
inline std::unique_ptr<TMain> ShowWindowFor(const TestHttpsServer& server)
{
    TMain::Options options;
    options.apiBase = server.BaseAddress();
    options.extraCaFile = server.CaFile();
    auto window = std::make_unique<TMain>(options);
    window->show();
    QApplication::setActiveWindow(window.get());
    if (!QTest::qWaitForWindowActive(window.get()))
        qWarning("window not active");
    return window;
}
