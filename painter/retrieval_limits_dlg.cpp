// The Retrieval Limits dialog and its command.
#include "painter/retrieval_limits_dlg.h"

#include "platform/engineif/czolva.h"
#include "shell/mask_edit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolva::painter {

// Lets the user edit two limits as text in a modal dialog and turns the text into numbers.
// EditRetrievalLimits writes the limits into an array of its own, and the dialog keeps only a
// pointer to it, so the array has to outlive the dialog. OnInitDialog fills the edits from the
// array and accept writes them back unchecked. Parsing waits until the dialog has closed, so the
// caller's two limits change together or stay as they were.
CRetrievalLimitsDlg::CRetrievalLimitsDlg(QWidget* parent, std::array<QString, 2>* limits)
    : ui::CCenteredDialog(retrievalids::Template, parent),
      limits_(limits)
{
    setWindowTitle(QStringLiteral("Retrieval Limits"));
    const std::pair<int, const char*> edits[2] = {{retrievalids::RecordLimit, "Record &Limit:"},
                                                  {retrievalids::ReadLimit, "&Read Limit:"}};
    auto* grid = new QGridLayout;
    for (int i = 0; i < 2; ++i) {
        edits_[i] = new QLineEdit(this);
        // The decimal id as object name is the key control() searches by, for the edits and the
        // buttons alike.
        edits_[i]->setObjectName(QString::number(edits[i].first));
        // The largest limit has ten digits.
        edits_[i]->setMaxLength(10);
        auto* label = new QLabel(QString::fromLatin1(edits[i].second), this);
        label->setBuddy(edits_[i]);
        grid->addWidget(label, i, 0);
        grid->addWidget(edits_[i], i, 1);
        masks_[i] = std::make_unique<shell::CMaskEdit>();
    }
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QString::number(ui::IDOK));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QString::number(ui::IDCANCEL));
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &CRetrievalLimitsDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CRetrievalLimitsDlg::reject);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);
}

CRetrievalLimitsDlg::~CRetrievalLimitsDlg() = default;

QWidget* CRetrievalLimitsDlg::control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

// The texts pass through ParseRetrievalLimit before they are shown, so "007" appears as 7, while
// zero and unreadable text both leave the edit empty.
bool CRetrievalLimitsDlg::OnInitDialog()
{
    ui::CCenteredDialog::OnInitDialog();
    masks_[0]->SubclassDlgItem(retrievalids::RecordLimit, this, shell::maskedit::Digits);
    masks_[1]->SubclassDlgItem(retrievalids::ReadLimit, this, shell::maskedit::Digits);
    for (int i = 0; i < 2; ++i) {
        const std::optional<std::int32_t> limit = ParseRetrievalLimit((*limits_)[i]);
        edits_[i]->setText(limit && *limit != 0 ? QString::number(*limit) : QString());
    }
    return true;
}

void CRetrievalLimitsDlg::accept()
{
    for (int i = 0; i < 2; ++i)
        (*limits_)[i] = edits_[i]->text();
    ui::CCenteredDialog::accept();
}

std::optional<std::int32_t> ParseRetrievalLimit(const QString& text)
{
    // This must come before toInt, which reports failure on an empty string.
    if (text.isEmpty())
        return 0;
    // toInt would also take a sign or surrounding spaces, so "-5" and " 12" are refused here and a
    // parsed limit is never negative.
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    // Ten digits can still be too large: 2147483647 is accepted, 2147483648 clears ok and gives no
    // value.
    const std::int32_t value = text.toInt(&ok);
    return ok ? std::optional<std::int32_t>(value) : std::nullopt;
}

bool EditRetrievalLimits(QWidget* parent, std::int32_t& recordLimit, std::int32_t& readLimit)
{
    std::array<QString, 2> texts = {recordLimit != 0 ? QString::number(recordLimit) : QString(),
                                    readLimit != 0 ? QString::number(readLimit) : QString()};
    CRetrievalLimitsDlg dialog(parent, &texts);
    dialog.SetCaption(engineif::GETRESSTRING(retrievalids::Caption));
    if (dialog.DoModal() != ui::IDOK)
        return false;
    // Both texts are parsed before either reference is assigned, so one bad text cannot leave a
    // half-made change.
    const std::optional<std::int32_t> record = ParseRetrievalLimit(texts[0]);
    const std::optional<std::int32_t> read = ParseRetrievalLimit(texts[1]);
    if (!record || !read) {
        ui::messageBox(engineif::GETRESSTRING(retrievalids::InvalidLimit), ui::MB_OK | ui::MB_ICONEXCLAMATION,
                       engineif::GETRESSTRING(retrievalids::InvalidCaption));
        // The caller gets the same answer as for Cancel; the dialog is not reopened and the typed
        // texts are dropped.
        return false;
    }
    recordLimit = *record;
    readLimit = *read;
    return true;
}

}  // namespace zolva::painter
