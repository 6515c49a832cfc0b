// The application's icon, drawn rather than loaded, so that the program
// needs no resource files beside it.
#pragma once

#include <QIcon>

namespace rako::tester {

QIcon application_icon();

}  // namespace rako::tester
