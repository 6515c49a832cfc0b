// The progress a download into the device's flash shows, shared by flash
// download and by debugger entry, which downloads an image the flash does
// not hold yet.
#pragma once

#include <string>

#include "RAKO.h"
#include "sim/session/paced_job.h"

namespace rako::sim {

// step: the percentage one PRJ_PBAR_SET adds (20 unless chaos makes more steps).
inline void add_download_steps(PacedJob& job, uint32_t step) {
    job.Add(progress_msg(PRJ_PBAR_TEXT, 0, "Erasing..."));
    for (uint32_t p = 0;; p = p + step > 100 ? 100 : p + step) {
        if (p == step) job.Add(progress_msg(PRJ_PBAR_TEXT, 0, "Programming..."));
        job.Add(progress_msg(PRJ_PBAR_SET, p, std::to_string(p)));
        if (p == 100) break;
    }
}

}  // namespace rako::sim
