// The Retrieval Limits dialog: the request's record limit and read limit, typed as digits, and
// the command that opens it and stores the limits when both are numbers.
#pragma once

#include "platform/ui/help_dialog.h"
#include "platform/ui/message_box.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class QLineEdit;

namespace zolva::shell {
class CMaskEdit;
}

namespace zolva::painter {

namespace retrievalids {
inline constexpr unsigned Template = 21000;
inline constexpr int RecordLimit = 21001;
inline constexpr int ReadLimit = 21002;
// The engine-interface texts: the dialog's caption, the invalid-limit message and its caption.
inline constexpr int Caption = 20858;
inline constexpr int InvalidLimit = 20861;
inline constexpr int InvalidCaption = 20862;
}  // namespace retrievalids

class CRetrievalLimitsDlg : public ui::CCenteredDialog {
    Q_OBJECT
public:
    // limits: the record limit and the read limit as texts; OK stores the edits' texts as typed.
    CRetrievalLimitsDlg(QWidget* parent, std::array<QString, 2>* limits);
    ~CRetrievalLimitsDlg() override;

    QWidget* control(int id) const;
    shell::CMaskEdit* mask(int index) const { return masks_[index].get(); }

protected:
    bool OnInitDialog() override;
    void accept() override;

private:
    std::array<QString, 2>* limits_;
    QLineEdit* edits_[2] = {};
    std::unique_ptr<shell::CMaskEdit> masks_[2];
};

// A limit's text as a limit: 0 for an empty text, the number for digits that fit 32 bits; none
// for anything else.
std::optional<std::int32_t> ParseRetrievalLimit(const QString& text);

// The Retrieval Limits command: the dialog on the two limits (0 shows as empty); on OK with both
// texts limits they are stored and the answer is true; a text that is none is told (text 20861)
// and nothing changes.
bool EditRetrievalLimits(QWidget* parent, std::int32_t& recordLimit, std::int32_t& readLimit);

}  // namespace zolva::painter
