#pragma once

#include <QColor>

// The colours the screens paint with by hand (icons, delegates); the widgets
// themselves take theirs from the style sheet, which uses the same values.
namespace korivano::palette {

inline const QColor accent{0x8e, 0x0e, 0x18}; // the dark red of icons, picked cards and outlined text
inline const QColor ink{0x1a, 0x1a, 0x1a};    // body text
inline const QColor muted{0x7a, 0x6e, 0x6f};  // secondary text
inline const QColor white{0xff, 0xff, 0xff};

} // namespace korivano::palette
