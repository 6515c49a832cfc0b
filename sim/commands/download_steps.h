// The progress a download into the device's flash shows, shared by flash
// download and by debugger entry, which downloads an image the flash does
// not hold yet.
#pragma once

#include <string>

#include "RAKO.h"
#include "session/paced_job.h"

namespace rako::sim {

inline void add_download_steps(PacedJob& job) {
    job.add(progress_msg(PRJ_PBAR_TEXT, 0, "Erasing..."));
    for (uint32_t p = 0; p <= 100; p += 20) {
        if (p == 20) job.add(progress_msg(PRJ_PBAR_TEXT, 0, "Programming..."));
        job.add(progress_msg(PRJ_PBAR_SET, p, std::to_string(p)));
    }
}

}  // namespace rako::sim
