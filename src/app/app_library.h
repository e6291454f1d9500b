#pragma once

#include <QStringList>
#include <QtGlobal>

#if defined(WB_APP_LIBRARY)
#define WB_APP_EXPORT Q_DECL_EXPORT
#else
#define WB_APP_EXPORT Q_DECL_IMPORT
#endif

class QMainWindow;
class QWidget;

namespace wb {

class HostCallRegistry;
class SingleInstance;

// The library's version text, for the host's about line and as a link check.
WB_APP_EXPORT const char* appLibraryVersion();

// What the host program hands to the library. The host has created the QApplication and the main window and
// registered its handler for the "hourloom/idle" channel on `channels` before calling startApp.
struct HostServices
{
    QMainWindow* window = nullptr;
    // The program's arguments after the program name: "--api-url <url>" and the start route
    // ("/report/abc", "/verify-email?token=…") as the first other argument.
    QStringList arguments;
    HostCallRegistry* channels = nullptr;
    // This run's hold on its data folder, through which later starts on the same folder hand over their
    // arguments; the window then comes to the front and opens their start route. None when not held.
    SingleInstance* instance = nullptr;
};

// The library's entry point: installs the last-resort error hook, prepares the window, opens the
// preferences and puts the root view into the window. Returns the root widget.
WB_APP_EXPORT QWidget* startApp(const HostServices& services);

} // namespace wb
