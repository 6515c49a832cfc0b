// The Project page's requests, built from the texts of its fields.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "page_request.h"

namespace rako::tester {

enum class ProjectField { None, GroupName, FileName, Target, OptionGroup };

// Characters the handlers take from each field.
inline constexpr qsizetype kGroupNameTaken = 127;
inline constexpr qsizetype kFileNameTaken = 127;
inline constexpr qsizetype kTargetTaken = 125;
inline constexpr qsizetype kOptionGroupTaken = 125;
inline constexpr qsizetype kOptionFileTaken = 253;
inline constexpr qsizetype kOptionStringTaken = 509;

// Room behind an option read's strings for the answer copied back over it.
inline constexpr uint32_t kOptionAnswerRoom = 16384;

// The option combo's items, at their indexes, with the option code each sends.
struct OptionItem {
    const char* text;
    uint32_t code;
};
inline constexpr std::array<OptionItem, 12> kOptionItems = {{
    {"L-Misc", OPT_LMISC},
    {"C-Misc", OPT_CMISC},
    {"A-Misc", OPT_AMISC},
    {"C-Include", OPT_CINCL},
    {"A-Include", OPT_AINCL},
    {"C-Define", OPT_CDEF},
    {"C-Undefine", OPT_CUNDEF},
    {"A-Define", OPT_ADEF},
    {"C-Optimize", OPT_COPTIMIZE},
    {"Code Generation (Instruction Set)", OPT_CODEGEN},
    {"Defined Memory Ranges", OPT_MEMRANGES},
    {"Assigned Memory Ranges", OPT_ASNMEMRANGES},
}};
inline constexpr int kReadOnlyOptionIndex = 10;

inline constexpr char kNoGroupName[] = "No group name specified!";
inline constexpr char kNoFileName[] = "No file name specified!";
inline constexpr char kNoTargetName[] = "At least the target name is required !";
inline constexpr char kFileWithoutGroup[] = "File name specified without a group name!";
inline constexpr char kMemoryRangesReadOnly[] = "Memory ranges are Read-Only!";

using ProjectRequest = PageRequest<ProjectField>;

// PRJ_ADD_GROUP / PRJ_DEL_GROUP: a PRJDATA naming the group.
ProjectRequest group_request(uint32_t code, int32_t handle, const QString& group);
// PRJ_ADD_FILE / PRJ_DEL_FILE: group, file and the NUL that ends the list.
ProjectRequest file_request(uint32_t code, int32_t handle, const QString& group, const QString& file);
// PRJ_ENUM_FILES: an SSTR with the group name.
ProjectRequest enum_files_request(int32_t handle, const QString& group);

struct OptionFields {
    QString target;
    QString group;
    QString file;
    QString option_string;  // only "Write" sends it
    int32_t selection = 0;  // the option combo's item, -1 for text typed into it
};
// PRJ_GET_OPTITEM ("Read") or PRJ_SET_OPTITEM ("Write"): a TRNOPT.
ProjectRequest option_request(bool write, int32_t handle, const OptionFields& fields);

// PRJ_LOAD: a PRJDATA with the project file's path.
RequestRecord load_request(int32_t handle, const QString& path);
// PRJ_SET_DEBUG_TARGET: a DBGTGTOPT choosing the simulator or the hardware.
RequestRecord debug_target_request(int32_t handle, bool simulator);

// The folder part of a chosen path, up to and including its last separator
// (slash, backslash or drive colon); empty when there is none.
QString folder_of(const QString& path);

}  // namespace rako::tester
