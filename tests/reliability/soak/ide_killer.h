// Kills one connection's simulated IDE every few seconds, round the
// connections, waits for the library to start a new one, and sets the
// connection up again.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "connection.h"
#include "figures.h"

namespace rako::soak {

void run_ide_killer(std::vector<std::unique_ptr<SoakConnection>>& connections, std::chrono::milliseconds interval,
                    std::chrono::steady_clock::time_point deadline, Figures& f);

}  // namespace rako::soak
