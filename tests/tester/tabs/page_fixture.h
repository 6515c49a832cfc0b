// Helpers of the page tests: what a page posts (instead of the command
// thread's queue), answers given back to it as the command thread would,
// and the message boxes and beeps it produces.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "command_thread.h"
#include "completion.h"
#include "platform/message_box.h"

namespace rako::tester::test {

// Takes every posted record; `answer` may reply to it later, from the event
// loop, the way the command thread's notifications arrive.
class PostedRequests {
public:
    PostedRequests() {
        SetPostHandler([this](const RequestRecord& record) {
            if (!accept) return false;
            records.push_back(record);
            if (answer) answer(record);
            return true;
        });
    }
    ~PostedRequests() { SetPostHandler({}); }
    std::vector<uint32_t> codes() const {
        std::vector<uint32_t> seen;
        for (const RequestRecord& r : records) seen.push_back(r.command);
        return seen;
    }

    bool accept = true;
    std::function<void(const RequestRecord&)> answer;
    std::vector<RequestRecord> records;
};

// Runs f once the event loop runs again (the answer arrives during the wait).
inline void Later(QObject* context, std::function<void()> f, int ms = 0) { QTimer::singleShot(ms, context, std::move(f)); }
inline void AnswerFailed(QObject* context) {
    Later(context, [] { SetCompletion(kCompletionFailed); });
}
inline void AnswerDone(QObject* context) {
    Later(context, [] { SetCompletion(kCompletionDone); });
}
inline void AnswerValue(QObject* context, ExpressionValueBlock value) {
    Later(context, [value] {
        SetLastExpressionValue(value);
        SetCompletion(kCompletionDone);
    });
}

struct Prompt {
    QString text;
    int beepsBefore;
};

// Message boxes and beeps, kept instead of shown and sounded.
class Prompts {
public:
    Prompts() {
        SetMessageBoxHandler([this](const QString& text) { shown.push_back({text, beeps}); });
        SetBeepHandler([this] { ++beeps; });
    }
    ~Prompts() {
        SetMessageBoxHandler({});
        SetBeepHandler({});
    }
    std::vector<Prompt> shown;
    int beeps = 0;
};

}  // namespace rako::tester::test
