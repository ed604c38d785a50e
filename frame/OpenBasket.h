#pragma once

class QWidget;

namespace korivano::openBasket {

// A module screen is discarded with what was not saved on it. Each widget
// holding a basket says here whether it has lines, so that the frame can ask
// before logging out rather than drop a sale half made.
void mark(QWidget* basket, bool hasLines);
// True when screen or any widget in it holds a basket with lines.
bool anyIn(const QWidget* screen);

} // namespace korivano::openBasket
