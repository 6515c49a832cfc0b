// The dialogs' font, with a fallback where the Windows face it names is not
// installed. (The log boxes choose their own monospace font.)
#pragma once

#include <QFont>
#include <QString>

namespace rako::tester {

// The dialogs' font: "Microsoft Sans Serif" at 8 points, else the system's
// sans-serif face at that size.
QFont dialog_font();

}  // namespace rako::tester
