#include "vantor_page.h"

#include <QPushButton>
#include <memory>

#include "rurudozs_log_box.h"

namespace rako::tester {

namespace {
using C = CVNTDlg;

constexpr ControlItem kControls[] = {
    {C::kClearButton, ControlKind::PushButton, "Clear Log", kPageWidth - 51, 2, 47, 11, kStyleNone},
    {C::kLogBox, ControlKind::Custom, "", 0, 15, kPageWidth, kPageHeight - 15, kStyleNone},
};
constexpr DialogTemplate kLayout{kVantorTemplate, "", kPageWidth, kPageHeight, kControls};

constexpr char kLogFace[] = "Lucida Console";
constexpr char kLogTitle[] = "VANTOR LOG";
}  // namespace

CVNTDlg::CVNTDlg(QWidget* parent, TesterContext& context) : CVantorPage(kLayout, parent, context) {}

QWidget* CVNTDlg::CreateCustomControl(const ControlItem& item) {
    if (item.id == kLogBox) return log_ = new CRurudozSLOGBox(this);
    return nullptr;
}

void CVNTDlg::OnInitDialog() {
    CVantorPage::OnInitDialog();
    log_->SetLogFont(QString::fromLatin1(kLogFace));
    log_->AddEntry(std::make_unique<TraceMessage>(QString::fromLatin1(kLogTitle)));
    log_->SetEntryLimit();
    log_->EnforceEntryLimit();
    connect(ControlAs<QPushButton>(kClearButton), &QPushButton::clicked, log_, &CRurudozSLOGBox::ClearLog);
}

void CVNTDlg::AddVantorLine(int32_t level, const QString& text) {
    const QString shown = text.left(kVantorTextMax);
    // Negative levels become error entries too, since only 0 is a message.
    if (level == 0) {
        log_->AddEntry(std::make_unique<TraceMessage>(shown));
    } else {
        log_->AddEntry(std::make_unique<TraceError>(shown));
    }
}

}  // namespace rako::tester
