// Helpers of the page tests: what a page posts (instead of the command
// thread's queue), answers given back to it as the command thread would,
// and the message boxes and beeps it produces.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "completion.h"
#include "dialog_layer/message_box.h"
#include "notification_hand_over.h"
#include "tester_context.h"

namespace rako::tester::test {

// A context for pages on their own: no command thread, and nothing comes
// back unless a test answers.
struct PageContext : NotificationSink {
    void OnNotification(Notification&) override {}
    TesterContext context{*this};
};

// Takes every posted record; `answer` may reply to it later, from the event
// loop, the way the command thread's notifications arrive. The answers go
// to the request just posted (tickets count from 1 with the first record).
class PostedRequests {
  public:
    explicit PostedRequests(TesterContext& context) : context_(context) {
        context_.Commands().SetPostHandler([this](const RequestRecord& record) {
            if (!accept) return false;
            records.push_back(record);
            if (answer) answer(record);
            return true;
        });
    }
    ~PostedRequests() { context_.Commands().SetPostHandler({}); }
    std::vector<uint32_t> Codes() const {
        std::vector<uint32_t> seen;
        for (const RequestRecord& r : records) seen.push_back(r.command);
        return seen;
    }

    // Answers for the record being posted, arriving after ms.
    void AnswerFailed(int ms = 0) { Finish({kCompletionFailed, {}}, ms); }
    void AnswerDone(int ms = 0) { Finish({kCompletionDone, {}}, ms); }
    void AnswerValue(ExpressionValueBlock value, int ms = 0) { Finish({kCompletionDone, value}, ms); }
    // Runs f once the event loop runs again, before the answer if ms is 0.
    void Later(std::function<void()> f, int ms = 0) { QTimer::singleShot(ms, &timers_, std::move(f)); }

    bool accept = true;
    std::function<void(const RequestRecord&)> answer;
    std::vector<RequestRecord> records;

  private:
    void Finish(Completion result, int ms) {
        const RequestTicket ticket = records.size();
        Later([this, ticket, result] { context_.Results().Finish(ticket, result); }, ms);
    }
    TesterContext& context_;
    QObject timers_;
};

struct Prompt {
    QString text;
    int beeps_before;
};

// Message boxes and beeps, kept instead of shown and sounded.
class Prompts {
  public:
    Prompts() {
        set_message_box_handler([this](const QString& text) { shown.push_back({text, beeps}); });
        set_beep_handler([this] { ++beeps; });
    }
    ~Prompts() {
        set_message_box_handler({});
        set_beep_handler({});
    }
    std::vector<Prompt> shown;
    int beeps = 0;
};

}  // namespace rako::tester::test
