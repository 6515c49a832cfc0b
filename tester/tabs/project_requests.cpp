#include "project_requests.h"

#include <QFile>
#include <cstring>
#include <string>

namespace rako::tester {

namespace {
constexpr size_t kPrjDataHead = 8;  // nLen, nCode
constexpr size_t kTrnOptHead = 20;  // eOption and the four offsets
constexpr size_t kSstrHead = 4;     // nLen

Refusal<ProjectField> refuse(const char* message, ProjectField focus) { return {message, focus}; }

// A PRJDATA request with nLen 0 and nCode 0 and the names behind them, each
// with its NUL, plus `extra_nul` further NULs.
RequestRecord names_request(uint32_t code, int32_t handle, std::initializer_list<const std::string*> names,
                            size_t extra_nul) {
    RequestRecord record = command_request(code, handle);
    size_t at = kPrjDataHead;
    for (const std::string* name : names) {
        std::memcpy(record.data + at, name->data(), name->size());
        at += name->size() + 1;
    }
    record.length = static_cast<uint32_t>(at + extra_nul);
    return record;
}
}  // namespace

ProjectRequest group_request(uint32_t code, int32_t handle, const QString& group) {
    const std::string name = without_leading_blanks(group, kGroupNameTaken);
    if (name.empty()) return refuse(kNoGroupName, ProjectField::GroupName);
    return names_request(code, handle, {&name}, 0);
}

ProjectRequest file_request(uint32_t code, int32_t handle, const QString& group, const QString& file) {
    const std::string group_name = without_leading_blanks(group, kGroupNameTaken);
    if (group_name.empty()) return refuse(kNoGroupName, ProjectField::GroupName);
    const std::string file_name = without_leading_blanks(file, kFileNameTaken);
    if (file_name.empty()) return refuse(kNoFileName, ProjectField::FileName);
    return names_request(code, handle, {&group_name, &file_name}, 1);
}

ProjectRequest enum_files_request(int32_t handle, const QString& group) {
    const std::string name = without_leading_blanks(group, kGroupNameTaken);
    if (name.empty()) return refuse(kNoGroupName, ProjectField::GroupName);
    RequestRecord record = command_request(PRJ_ENUM_FILES, handle);
    write_word(record, 0, static_cast<uint32_t>(name.size()));
    std::memcpy(record.data + kSstrHead, name.data(), name.size());
    record.length = static_cast<uint32_t>(kSstrHead + name.size() + 1);
    return record;
}

ProjectRequest option_request(bool write, int32_t handle, const OptionFields& fields) {
    const std::string target = without_leading_blanks(fields.target, kTargetTaken);
    if (target.empty()) return refuse(kNoTargetName, ProjectField::Target);
    const std::string group = without_leading_blanks(fields.group, kOptionGroupTaken);
    const std::string file = without_leading_blanks(fields.file, kOptionFileTaken);
    if (!file.empty() && group.empty()) return refuse(kFileWithoutGroup, ProjectField::OptionGroup);
    const std::string option = write ? without_leading_blanks(fields.option_string, kOptionStringTaken) : std::string();

    uint32_t code = 0;
    if (fields.selection >= 0 && fields.selection < int32_t(kOptionItems.size()))
        code = kOptionItems[fields.selection].code;
    if (write && fields.selection == kReadOnlyOptionIndex)
        return Refusal<ProjectField>{kMemoryRangesReadOnly, ProjectField::None, false};

    RequestRecord record = command_request(write ? PRJ_SET_OPTITEM : PRJ_GET_OPTITEM, handle);
    write_word(record, offsetof(TRNOPT, eOption), code);
    // szBuffer[0] stays NUL so that offset 0 means absent.
    unsigned char* buffer = record.data + kTrnOptHead;
    size_t end = 1;
    const auto place = [&](size_t offset_field, const std::string& text) {
        write_word(record, offset_field, static_cast<uint32_t>(end));
        std::memcpy(buffer + end, text.data(), text.size());
        end += text.size() + 1;
    };
    place(offsetof(TRNOPT, iTarget), target);
    if (!group.empty()) {
        place(offsetof(TRNOPT, iGroup), group);
        if (!file.empty()) place(offsetof(TRNOPT, iFile), file);
    }
    if (!option.empty()) place(offsetof(TRNOPT, iItem), option);
    record.length = static_cast<uint32_t>(kTrnOptHead + end + (write ? 0 : kOptionAnswerRoom));
    return record;
}

RequestRecord load_request(int32_t handle, const QString& path) {
    const QByteArray bytes = QFile::encodeName(path).left(kRequestDataSize - kPrjDataHead - 1);
    RequestRecord record = command_request(PRJ_LOAD, handle);
    write_word(record, offsetof(PRJDATA, nLen), static_cast<uint32_t>(bytes.size() + 1));
    std::memcpy(record.data + kPrjDataHead, bytes.constData(), size_t(bytes.size()));
    record.length = static_cast<uint32_t>(kPrjDataHead + bytes.size() + 1);
    return record;
}

RequestRecord debug_target_request(int32_t handle, bool simulator) {
    DBGTGTOPT target{};
    target.nFlags = simulator ? 1u : 0u;
    return command_request(PRJ_SET_DEBUG_TARGET, handle, &target, sizeof target);
}

QString folder_of(const QString& path) {
    qsizetype cut = -1;
    for (QChar separator : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')})
        cut = std::max(cut, path.lastIndexOf(separator));
    return path.left(cut + 1);
}

}  // namespace rako::tester
