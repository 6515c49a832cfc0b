// The font a log box draws with: the given face at the given size, or, where
// that face is not installed, a monospace face of the same size, so that the
// columns of a log still line up.
#pragma once

#include <QFont>
#include <QString>

QFont monospace_log_font(const QString& face, int points);
