#pragma once

namespace korivano {

class MainWindow;
struct AppContext;

// Registers the screen of every module with the main window: the one list that
// the program, the tools and the end-to-end tests share.
void registerModuleScreens(MainWindow& window);

// Reads, once the event loop is idle, what the screens keep for the whole run
// (the shop's catalogue), so that their first opening is as quick as the next.
void prepareModuleScreens(const AppContext& context);

} // namespace korivano
