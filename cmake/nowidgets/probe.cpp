// Compiled only by the test that checks the guard: it must fail to build.
#include <QWidget>
