// The IDE a first start launches: on Windows the IDE's usual place; elsewhere
// the simulated IDE installed beside the tester (the same folder in the build
// tree and in an installed prefix), so that a first start connects to
// something real.
#pragma once

#include <QString>

namespace rako::tester {

QString default_ide_command();

// What the "..." button offers: programs on Windows, any file elsewhere.
inline constexpr char kIdeProgramFilter[] =
#ifdef _WIN32
    "Programs (*.exe)|*.exe|All Files (*.*)|*.*||";
#else
    "All Files|*||";
#endif

}  // namespace rako::tester
