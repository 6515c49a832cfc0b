#include "tester_fixture.h"

#include <QDir>
#include <QSettings>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "notifications.h"
#include "platform/settings_store.h"
#include "rurudozs_log_box.h"
#include "settings_names.h"

namespace rako::tester::test {

TemporarySettings::TemporarySettings() {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path());
}

TemporarySettings::~TemporarySettings() = default;

QString TemporarySettings::file() const {
    return QSettings(QString::fromLatin1(settings::kCompanyKey), settings::ApplicationKey()).fileName();
}

void TemporarySettings::clear() {
    QSettings store(QString::fromLatin1(settings::kCompanyKey), settings::ApplicationKey());
    store.clear();
    store.sync();
}

void TemporarySettings::connectManuallyTo(int port) {
    settings::WriteInt(settings::kConnection, settings::kAuto, 0);
    settings::WriteInt(settings::kConnection, settings::kPort, port);
}

SimulatedIde::~SimulatedIde() { kill(); }

bool SimulatedIde::launch(int port, bool logClients) {
    process_ = std::make_unique<QProcess>();
    QStringList arguments = QStringList{QStringLiteral("-s%1").arg(port)} + options_;
    if (logClients) {
        arguments << QStringLiteral("--log=1");
    } else {
        process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    process_->start(QStringLiteral(RAKO_SIM_PROGRAM), arguments);
    if (!process_->waitForStarted(10000)) return false;
    if (port != 0) return true;
    // With port 0 the program prints "port N" once it listens.
    while (process_->waitForReadyRead(10000)) {
        const QString line = QString::fromLatin1(process_->readLine()).trimmed();
        if (line.startsWith(QStringLiteral("port "))) {
            port_ = line.mid(5).toInt();
            return port_ > 0;
        }
    }
    return false;
}

bool SimulatedIde::start(bool logClients) { return launch(0, logClients); }

int SimulatedIde::clientCount() {
    if (process_) log_ += QString::fromLatin1(process_->readAllStandardError());
    return int(log_.count(QStringLiteral("client connected")));
}

bool SimulatedIde::restart() {
    kill();
    // The port may still be held for a moment after the kill.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (launch(port_, false) && !process_->waitForFinished(200)) return true;
        QTest::qWait(100);
    }
    return false;
}

void SimulatedIde::kill() {
    if (!process_) return;
    process_->kill();
    process_->waitForFinished(10000);
    process_.reset();
}

intptr_t NotificationRecorder::OnRegisteredMessage(int32_t kind, void* block) {
    Notification seen{kind, -1, {}, {0, 0, 0}};
    if (block) {
        switch (kind) {
        case NOTIFY_LOG_LINE:
        case NOTIFY_VNT_LINE: {
            const auto* line = static_cast<const LogLineBlock*>(block);
            seen.level = line->level;
            seen.text = QString::fromUtf8(line->text);
            break;
        }
        case NOTIFY_CONNECTED:
        case NOTIFY_CONNECTION_LOST:
        case NOTIFY_EXPRESSION_VALUE:
            std::memcpy(seen.words, block, kind == NOTIFY_EXPRESSION_VALUE ? 12 : 8);
            break;
        case NOTIFY_BREAKPOINT_LIST:
            seen.words[0] = static_cast<const BreakpointListBlock*>(block)->count;
            break;
        default:
            seen.text = TextOf(static_cast<const TextBlock*>(block));
            break;
        }
    }
    std::free(block);
    std::lock_guard<std::mutex> hold(mutex_);
    seen_.push_back(seen);
    return 0;
}

std::vector<Notification> NotificationRecorder::taken() {
    std::lock_guard<std::mutex> hold(mutex_);
    return std::exchange(seen_, {});
}

size_t NotificationRecorder::count() {
    std::lock_guard<std::mutex> hold(mutex_);
    return seen_.size();
}

QStringList EntryTexts(const CRurudozSLOGBox& log, int first) {
    QStringList entries;
    for (int i = 0; i < log.GetCount(); ++i) {
        const TraceEvent* item = log.GetItem(i);
        if (!item) continue;
        if (item->GetLineIndex() == 0) {
            entries << log.GetItemText(i);
        } else if (!entries.isEmpty()) {
            entries.last() += QLatin1Char('\n') + log.GetItemText(i);
        }
    }
    return entries.mid(first);
}

bool HasEntryStartingWith(const CRurudozSLOGBox& log, const QString& prefix) {
    for (const QString& entry : EntryTexts(log)) {
        if (entry.startsWith(prefix)) return true;
    }
    return false;
}

}  // namespace rako::tester::test
