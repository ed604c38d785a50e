#pragma once

namespace korivano {

class MainWindow;

// Registers the screen of every module with the main window: the one list that
// the program, the tools and the end-to-end tests share.
void registerModuleScreens(MainWindow& window);

} // namespace korivano
