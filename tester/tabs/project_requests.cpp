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
// with its NUL, plus `extraNul` further NULs.
RequestRecord names_request(uint32_t code, int32_t handle, std::initializer_list<const std::string*> names,
                            size_t extraNul) {
    RequestRecord record = CommandRequest(code, handle);
    size_t at = kPrjDataHead;
    for (const std::string* name : names) {
        std::memcpy(record.data + at, name->data(), name->size());
        at += name->size() + 1;
    }
    record.length = static_cast<uint32_t>(at + extraNul);
    return record;
}
}  // namespace

ProjectRequest GroupRequest(uint32_t code, int32_t handle, const QString& group) {
    const std::string name = WithoutLeadingBlanks(group, kGroupNameTaken);
    if (name.empty()) return refuse(kNoGroupName, ProjectField::GroupName);
    return names_request(code, handle, {&name}, 0);
}

ProjectRequest FileRequest(uint32_t code, int32_t handle, const QString& group, const QString& file) {
    const std::string groupName = WithoutLeadingBlanks(group, kGroupNameTaken);
    if (groupName.empty()) return refuse(kNoGroupName, ProjectField::GroupName);
    const std::string fileName = WithoutLeadingBlanks(file, kFileNameTaken);
    if (fileName.empty()) return refuse(kNoFileName, ProjectField::FileName);
    return names_request(code, handle, {&groupName, &fileName}, 1);
}

ProjectRequest EnumFilesRequest(int32_t handle, const QString& group) {
    const std::string name = WithoutLeadingBlanks(group, kGroupNameTaken);
    if (name.empty()) return refuse(kNoGroupName, ProjectField::GroupName);
    RequestRecord record = CommandRequest(PRJ_ENUM_FILES, handle);
    WriteWord(record, 0, static_cast<uint32_t>(name.size()));
    std::memcpy(record.data + kSstrHead, name.data(), name.size());
    record.length = static_cast<uint32_t>(kSstrHead + name.size() + 1);
    return record;
}

ProjectRequest OptionRequest(bool write, int32_t handle, const OptionFields& fields) {
    const std::string target = WithoutLeadingBlanks(fields.target, kTargetTaken);
    if (target.empty()) return refuse(kNoTargetName, ProjectField::Target);
    const std::string group = WithoutLeadingBlanks(fields.group, kOptionGroupTaken);
    const std::string file = WithoutLeadingBlanks(fields.file, kOptionFileTaken);
    if (!file.empty() && group.empty()) return refuse(kFileWithoutGroup, ProjectField::OptionGroup);
    const std::string option = write ? WithoutLeadingBlanks(fields.optionString, kOptionStringTaken) : std::string();

    uint32_t code = 0;
    if (fields.selection >= 0 && fields.selection < int32_t(kOptionItems.size()))
        code = kOptionItems[fields.selection].code;
    if (write && fields.selection == kReadOnlyOptionIndex)
        return Refusal<ProjectField>{kMemoryRangesReadOnly, ProjectField::None, false};

    RequestRecord record = CommandRequest(write ? PRJ_SET_OPTITEM : PRJ_GET_OPTITEM, handle);
    WriteWord(record, offsetof(TRNOPT, eOption), code);
    // szBuffer[0] stays NUL so that offset 0 means absent.
    unsigned char* buffer = record.data + kTrnOptHead;
    size_t end = 1;
    const auto place = [&](size_t offsetField, const std::string& text) {
        WriteWord(record, offsetField, static_cast<uint32_t>(end));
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

RequestRecord LoadRequest(int32_t handle, const QString& path) {
    const QByteArray bytes = QFile::encodeName(path).left(kRequestDataSize - kPrjDataHead - 1);
    RequestRecord record = CommandRequest(PRJ_LOAD, handle);
    WriteWord(record, offsetof(PRJDATA, nLen), static_cast<uint32_t>(bytes.size() + 1));
    std::memcpy(record.data + kPrjDataHead, bytes.constData(), size_t(bytes.size()));
    record.length = static_cast<uint32_t>(kPrjDataHead + bytes.size() + 1);
    return record;
}

RequestRecord DebugTargetRequest(int32_t handle, bool simulator) {
    DBGTGTOPT target{};
    target.nFlags = simulator ? 1u : 0u;
    return CommandRequest(PRJ_SET_DEBUG_TARGET, handle, &target, sizeof target);
}

QString FolderOf(const QString& path) {
    qsizetype cut = -1;
    for (QChar separator : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')})
        cut = std::max(cut, path.lastIndexOf(separator));
    return path.left(cut + 1);
}

}  // namespace rako::tester
